// The information icon of the configurators' notice pages, drawn by our own
// code at build time into the plug-in folder's skin (no outside artwork).
#pragma once

#include <QImage>
#include <QString>

namespace vzm::skin {

// The file name below the skin's neutral "common/images" folder.
constexpr char kNoticeIcon[] = "ico_notice_32.png";

// 32 by 32 pixels: a blue disc with a white "i".
QImage DrawNoticeIcon();

// Writes the icon into `folder`; false with `error` set when it cannot.
bool WriteNoticeIcon(const QString& folder, QString* error);

} // namespace vzm::skin
