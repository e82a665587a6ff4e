// The locale that the console's texts are in. Dates and numbers that the
// pages write themselves follow the language the console shows ("ru",
// "en"), not the locale the process was started with: a Russian console on
// a machine whose locale is "C" shows "28.12.2026 23:20", not
// "28 Dec 2026 23:20:00".
#pragma once

#include <QtCore/QLocale>

#include <string>

namespace framework {
namespace utils {

// The locale of a console language code ("ru", "en", "zh-Hans"); the
// system's locale for an empty or unknown code, so that a language Qt
// does not know still shows dates the way the machine does.
QLocale LocaleOfLanguage(const std::string& language);

// The locale of the environment's language; the system's locale before the
// environment exists.
QLocale ConsoleLocale();

} // namespace utils
} // namespace framework
