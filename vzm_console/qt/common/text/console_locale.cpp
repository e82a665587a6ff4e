#include <qt/common/text/console_locale.h>

#include <environment/ienvironmentservice.h>

#include <QtCore/QString>

namespace framework {
namespace utils {

QLocale LocaleOfLanguage(const std::string& language)
{
    if (language.empty())
        return QLocale::system();
    QString name = QString::fromStdString(language);
    name.replace(QLatin1Char('-'), QLatin1Char('_'));
    const QLocale locale(name);
    // Qt answers a name it does not know with the "C" locale.
    if (locale.language() == QLocale::C)
        return QLocale::system();
    return locale;
}

QLocale ConsoleLocale()
{
    const auto environment = services::GetEnvironmentService();
    return LocaleOfLanguage(environment ? environment->GetLanguage() : std::string());
}

} // namespace utils
} // namespace framework
