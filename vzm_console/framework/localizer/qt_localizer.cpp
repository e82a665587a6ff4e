/*
 * Turns Qt strings, maps and dates into calls on a shared localizer and its answers back into
 * QString. Each text call builds a QtParamsResolver on the stack and passes it down, and the
 * localizer calls back into it for the placeholders it meets. Exceptions stop at the slots: they
 * become a null string, which callers can tell from an empty text. Apart from that, one
 * process-wide resource provider is installed, asked for skin file names and removed by the
 * functions in services.
 */
#include "framework/localizer/qt_localizer.h"

#include "resourceprovider/resource_provider.h"

#include <base_services.h>
#include <qt/common/text/utf16_text.h>

#include <pyx/contracts.h>
#include <pyx/trace.h>

#include <boost/date_time/c_local_time_adjustor.hpp>
#include <boost/date_time/posix_time/posix_time.hpp>
#include <boost/make_shared.hpp>

#include <locale>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace framework {

namespace {

void TraceFailure(const char* text) noexcept
{
    pyx::detail::TraceLine(::GetTracer(), pyx::trace_level::Error, "UI\t", text);
}

// Null until InitQtLocaliserWrapper succeeds and again after FreeQtLocaliserWrapper. No lock
// guards it, so its users share one thread.
std::unique_ptr<localization::ResourceProvider> g_resourceProvider;

} // namespace

QtLocalizer::QtLocalizer(const QString& scope, QObject*)
    : QObject(nullptr), m_localizer(services::CreateLocalizer(scope.toStdString()))
{
    CONTRACT_REQUIRE_NOT_NULL(m_localizer);
}

QtLocalizer::QtLocalizer(const boost::shared_ptr<localization::ILocalizer>& localizer,
                         QObject* parent)
    : QObject(parent), m_localizer(CONTRACT_REQUIRE_NOT_NULL(localizer))
{
}

QSharedPointer<QtLocalizer> QtLocalizer::Create(QtLocalizer* localizer)
{
    CONTRACT_REQUIRE_NOT_NULL(localizer);
    // Only the inner localizer is shared, so the new object may outlive the one it was made from.
    return QSharedPointer<QtLocalizer>(new QtLocalizer(localizer->m_localizer, nullptr));
}

QString QtLocalizer::Localize(const QString& key, const QVariantMap& params)
{
    // A std::exception is traced and anything else is dropped without a trace; both end in the
    // null string below.
    try {
        QtParamsResolver resolver(params);
        if (key.isEmpty())
            return QString();
        return framework::utils::Utf16ToQString(
            m_localizer->GetString(key.toStdU16String(), resolver));
    } catch (const std::exception& error) {
        TraceFailure(error.what());
    } catch (...) {
    }
    return QString();
}

QString QtLocalizer::LocalizeOptional(const QString& key, const QString& defaultKey,
                                      const QVariantMap& params)
{
    try {
        QtParamsResolver resolver(params);
        if (key.isEmpty())
            return QString();
        const std::u16string text =
            m_localizer->GetString(key.toStdU16String(), defaultKey.toStdU16String(), resolver);
        // Both keys missing is the empty text, never null.
        return text.empty() ? QString(QLatin1String("")) : framework::utils::Utf16ToQString(text);
    } catch (const std::exception& error) {
        TraceFailure(error.what());
    } catch (...) {
    }
    return QString();
}

QString QtLocalizer::LocalizeDateTimeCustom(const QDateTime& dateTime, const QString& dateFormat,
                                            const QVariantList& monthNames)
{
    try {
        if (!dateTime.isValid())
            return QString(QLatin1String(""));
        // 64-bit seconds: instants after 2106 render as themselves.
        const boost::posix_time::ptime utc =
            boost::posix_time::from_time_t(std::time_t(dateTime.toSecsSinceEpoch()));
        // The facet picks the name for %B by month index, so there must be twelve slots however
        // many names came. March reads months[2]; a thirteenth name is ignored.
        std::vector<std::wstring> months(12);
        for (int i = 0; i < 12 && i < monthNames.size(); ++i)
            months[size_t(i)] = monthNames.at(i).toString().toStdWString();
        // Refuses instants before 1970 (std::out_of_range).
        const boost::posix_time::ptime local =
            boost::date_time::c_local_adjustor<boost::posix_time::ptime>::utc_to_local(utc);
        using Facet = boost::date_time::time_facet<boost::posix_time::ptime, wchar_t>;
        auto* facet = new Facet(dateFormat.toStdWString().c_str());
        facet->long_month_names(months);
        std::wostringstream text;
        // The locale takes ownership of the facet and deletes it with its last copy, so there is
        // no delete here.
        text.imbue(std::locale(std::locale::classic(), facet));
        text << local;
        return QString::fromStdWString(text.str());
    } catch (const std::exception& error) {
        TraceFailure(error.what());
    } catch (...) {
    }
    return QString();
}

std::u16string QtParamsResolver::Resolve(const std::u16string& name)
{
    const QString key = framework::utils::Utf16ToQString(name);
    const auto direct = m_params.constFind(key);
    // An entry that holds an invalid variant counts as absent, and the search goes on to the
    // objects.
    if (direct != m_params.constEnd() && direct.value().isValid())
        return direct.value().toString().toStdU16String();
    const QByteArray property = key.toUtf8();
    for (auto entry = m_params.constBegin(); entry != m_params.constEnd(); ++entry) {
        if (!entry.value().canConvert<QObject*>())
            continue;
        // Climbs the whole parent chain of one entry before the next entry is tried, so an
        // ancestor under key "a" wins over the object under "b" itself. A null object pointer just
        // skips the loop.
        for (QObject* object = entry.value().value<QObject*>(); object; object = object->parent()) {
            const QVariant value = object->property(property.constData());
            if (value.isValid())
                return value.toString().toStdU16String();
        }
    }
    // Leaves through the localizer that asked, which traces this text and keeps the placeholder as
    // it was.
    throw std::runtime_error("Key not found");
}

namespace services {

void InitQtLocaliserWrapper(
    const boost::shared_ptr<localization::ILocalizerFactory>& localizerFactory,
    const std::u16string& skinPath)
{
    auto resolver = boost::make_shared<localization::NullParamResolver>();
    CONTRACT_INVARIANT_NOT_NULL(localizerFactory);
    // The factory caches scopes, so this resolver takes effect only if nobody has created the
    // empty scope before.
    const boost::shared_ptr<localization::ILocalizer> localizer =
        localizerFactory->CreateLocalizer(std::string(), resolver);
    // Made while the earlier provider is still installed: an exception up to here leaves that one
    // in place, whereas a null result replaces it.
    std::unique_ptr<localization::ResourceProvider> provider(
        localization::CreateResourceProvider(skinPath, localizer));
    // Replaces (and so unregisters) the earlier one; a provider that could
    // not be made leaves none.
    g_resourceProvider = std::move(provider);
}

QString SkinFileName(const QString& fileName)
{
    return g_resourceProvider ? g_resourceProvider->SkinFileName(fileName) : QString();
}

void FreeQtLocaliserWrapper()
{
    g_resourceProvider.reset();
}

} // namespace services
} // namespace framework
