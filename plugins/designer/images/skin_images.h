// The skin images the designer widgets show, drawn by the project itself.
#pragma once

#include <QImage>
#include <QString>
#include <QVector>

namespace vzm::designer {

// File names below the skin's "decl/common/images/".
inline const char* const kLockLockedImage = "lock_locked.png";
inline const char* const kLockUnlockedImage = "lock_unlocked.png";
inline const char* const kEditClearImage = "edit_clear.png";
inline const char* const kEditSearchImage = "edit_search.png";
inline const char* const kSpinnerStripImage = "spinner_strip.png";
inline const char* const kLoadingAnimation = "loading.gif";

// 16 x 16 padlocks, closed and open.
QImage DrawLock(bool locked);
// 16 x 16: a grey disc with a white cross.
QImage DrawClear();
// 16 x 16: a magnifying glass.
QImage DrawSearch();
// The eight 16 x 16 frames of the spinner, each turned on by one eighth.
QVector<QImage> DrawSpinnerFrames();
// The frames side by side: 128 x 16.
QImage DrawSpinnerStrip();

// Writes all six images into `folder`, which must exist. False, with the
// reason in `error`, when one cannot be written.
bool WriteSkinImages(const QString& folder, QString* error);

} // namespace vzm::designer
