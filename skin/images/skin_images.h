// The skin images of the forms themselves, drawn by the project.
#pragma once

#include <QImage>
#include <QString>

namespace vzm::skin {

// File name below the skin's "decl/common/images/".
inline const char* const kWarningIcon = "ico_warning_16.png";

// 16 x 16: an amber triangle with a dark rim and a dark exclamation mark,
// on a transparent ground.
QImage DrawWarningIcon();

// Writes the images into `folder`, which must exist. False, with the reason
// in `error`, when one cannot be written.
bool WriteSkinImages(const QString& folder, QString* error);

} // namespace vzm::skin
