/*
 * Supplies the column texts of a row in the localizer's language. Constructing the helper
 * localizes every fixed text into one table per enumeration plus three fallback strings, so most
 * getters only look up a value and return a reference. Values a table lacks go through TryMap,
 * which yields an empty string that outlives the call. Ages carry a number and cannot be prepared
 * in advance, so GetBaseDateText calls the kept localizer through FormatTimeDelta each time.
 */
#include <qt/viewmodels/vmstatelist/vmlistrows/vm_list_loc_helper.h>

#include <framework/localizer/qt_localizer.h>
#include <framework/ui/base/qt_trace.h>
#include <qt/common/mappers/value_mapper.h>

#include <pyx/contracts.h>

#include <QtCore/QVariant>
#include <QtCore/QVariantMap>

#include <initializer_list>
#include <utility>

namespace ui {
namespace vmlist_detail {

namespace {

template <class Value> using TextTable = framework::ValueMapper<Value, QString>;

// One row of a table's initial contents; `key` is not owned and is read only while Fill runs.
template <class Value> struct TableEntry
{
    Value value;
    const char* key;
};

// `Value` is deduced from `table` alone, because the nested braces of the entries give the
// compiler nothing to deduce from. A call must therefore pass a table of the right type.
template <class Value>
void Fill(TextTable<Value>& table, framework::QtLocalizer& localizer,
          std::initializer_list<TableEntry<Value>> entries)
{
    for (const TableEntry<Value>& entry : entries)
        table.AddMapping(entry.value, localizer.Localize(QLatin1String(entry.key), QVariantMap()));
}

// The table's text of `value`; a value that the table does not hold is
// traced after `prefix` and answered with `empty`, which belongs to the
// table. Never throws. The line begins with the UI tag.
template <class Value>
const QString& TryMap(const TextTable<Value>& table, const Value& value, const char* prefix,
                      const QString& empty) noexcept
{
    // The usual path: a hit returns a reference into the table, without tracing or entering the
    // guard.
    if (const QString* text = table.Find(value))
        return *text;
    // The lambda spells out its reference return type, since a deduced one would drop the
    // reference and return a copy, leaving the caller with a reference to a temporary.
    return framework::ui::GuardSlot(prefix, empty,
                                    [&]() -> const QString& { return table.Map(value); });
}

// A function-local static is built at first use and lives until the program ends, so the returned
// reference does not depend on any helper.
const QString& EmptyNetworkConnectionText()
{
    static const QString empty;
    return empty;
}

const QString& EmptyNsxText()
{
    static const QString empty;
    return empty;
}

const QString& EmptySvmConnectionText()
{
    static const QString empty;
    return empty;
}

const QString& EmptyPlatformText()
{
    static const QString empty;
    return empty;
}

const QString& EmptyProfileText()
{
    static const QString empty;
    return empty;
}

} // namespace

// Holds everything the getters read. The helper keeps it through a pointer to const, so the tables
// change only while the constructor runs.
class VmListLocHelper::Impl
{
public:
    // The null check must happen in the initializer, because the body dereferences the localizer
    // at once.
    explicit Impl(const QSharedPointer<framework::QtLocalizer>& localizer_)
        : localizer(CONTRACT_REQUIRE_NOT_NULL(localizer_))
    {
        framework::QtLocalizer& texts = *localizer;
        using Network = NetworkConnectionStatus;
        // Keyed by the status derived from protection mode and status, not by the availability
        // that the service reports.
        Fill(
            networkConnection, texts,
            {{Network::UndefinedUnknown, "VmList_NetworkSvmConnectionStatus_Undefined_Unknown"},
             {Network::NotProtectedUnknown,
              "VmList_NetworkSvmConnectionStatus_NotProtected_Unknown"},
             {Network::ProtectedNormal, "VmList_NetworkSvmConnectionStatus_Protected_Normal"},
             {Network::ProtectedMirrored, "VmList_NetworkSvmConnectionStatus_Protected_Mirrored"}});
        using Nsx = ::NsxProtectableStatusType;
        // One table serves both the file and the network column, as both use the same enumeration.
        Fill(nsxProtectable, texts,
             {{Nsx::Undefined, "VmList_NsxProtectableStatus_Undefined"},
              {Nsx::NotApplicable, "VmList_NsxProtectableStatus_NotApplicable"},
              {Nsx::NotProtectable, "VmList_NsxProtectableStatus_NotProtectable"},
              {Nsx::Protectable, "VmList_NsxProtectableStatus_Protectable"}});
        using Availability = ::AvailabilityStatus;
        Fill(svmConnection, texts,
             {{Availability::Unknown, "VmList_SvmConnectionStatus_Unknown"},
              {Availability::Unavailable, "VmList_SvmConnectionStatus_Unavailable"},
              {Availability::Available, "VmList_SvmConnectionStatus_Available"},
              {Availability::Online, "VmList_SvmConnectionStatus_Online"}});
        using Platform = ::VmPlatformType;
        Fill(platform, texts,
             {{Platform::Undefined, "VmList_VmPlatformType_Undefined"},
              {Platform::Desktop, "VmList_VmPlatformType_Desktop"},
              {Platform::Server, "VmList_VmPlatformType_Server"}});
        // A custom profile is shown by its own name.
        using Profile = ::ProtectionProfileType;
        Fill(profile, texts,
             {{Profile::Unassigned, "VmList_ProtectionProfileName_Unassigned"},
              {Profile::Root, "VmList_ProtectionProfileName_Root"},
              {Profile::Unprotected, "VmList_ProtectionProfileName_Unprotected"},
              {Profile::ProtectionDisabled, "VmList_ProtectionProfileName_ProtectionDisabled"}});
        // Fallbacks for missing values; the getters return references to the first two, so they
        // must stay unchanged while the helper lives.
        tenantNameUnknown = texts.Localize(QStringLiteral("VmList_VmTenantName_Unknown"));
        lastOdsScanNone = texts.Localize(QStringLiteral("VmList_LastOdsScan_None"));
        baseDateNone = texts.Localize(QStringLiteral("VmList_BaseDate_None"));
    }
    virtual ~Impl() = default;

    QSharedPointer<framework::QtLocalizer> localizer;
    TextTable<NetworkConnectionStatus::Type> networkConnection;
    TextTable<::NsxProtectableStatusType::Type> nsxProtectable;
    TextTable<::AvailabilityStatus::Type> svmConnection;
    TextTable<::VmPlatformType::Type> platform;
    TextTable<::ProtectionProfileType::Type> profile;
    QString tenantNameUnknown;
    QString lastOdsScanNone;
    QString baseDateNone;
};

// If a text cannot be localized and Impl's constructor throws, the language frees its memory and
// no helper comes into being.
VmListLocHelper::VmListLocHelper(const QSharedPointer<framework::QtLocalizer>& localizer)
    : m_impl(new Impl(localizer))
{
}

// Defined here, where Impl is complete, because destroying the unique_ptr needs the full type.
VmListLocHelper::~VmListLocHelper() = default;

const QString& VmListLocHelper::GetSvmConnectionStatusText(const VmListItem& item) const
{
    return TryMap(m_impl->svmConnection, item.svmConnectionStatus,
                  "SvmConnectionStatusLocMapper: ", EmptySvmConnectionText());
}

const QString& VmListLocHelper::GetNetworkSvmConnectionStatusText(const VmListItem& item) const
{
    // Reads `networkConnectionStatus`; the similarly named `networkSvmConnectionStatus` has
    // another type and no table here.
    return TryMap(m_impl->networkConnection, item.networkConnectionStatus,
                  "NetworkConnectionStatusLocMapper: ", EmptyNetworkConnectionText());
}

const QString& VmListLocHelper::GetNsxProtectableStatusText(const VmListItem& item) const
{
    return TryMap(m_impl->nsxProtectable, item.nsxProtectableStatus,
                  "NsxProtectableStatusLocMapper: ", EmptyNsxText());
}

const QString& VmListLocHelper::GetNetworkNsxProtectableStatusText(const VmListItem& item) const
{
    return TryMap(m_impl->nsxProtectable, item.networkNsxProtectableStatus,
                  "NsxProtectableStatusLocMapper: ", EmptyNsxText());
}

const QString& VmListLocHelper::GetVmPlatformTypeText(const VmListItem& item) const
{
    return TryMap(m_impl->platform, item.platformType,
                  "VmPlatformLocMapper: ", EmptyPlatformText());
}

const QString& VmListLocHelper::GetProtectionProfileNameText(const VmListItem& item) const
{
    // Custom has no table entry, so it must be caught before the lookup; otherwise it would be
    // traced as an unknown value and shown empty.
    if (item.protectionProfileType == ::ProtectionProfileType::Custom)
        return item.protectionProfileName;
    return TryMap(m_impl->profile, item.protectionProfileType,
                  "ProtectionProfileLocMapper: ", EmptyProfileText());
}

const QString& VmListLocHelper::GetTenantNameText(const VmListItem& item) const
{
    // Both branches are lvalues of the same string type, so the result is a reference to one of
    // them and not a temporary.
    return item.tenantName.isEmpty() ? m_impl->tenantNameUnknown : item.tenantName;
}

const QString& VmListLocHelper::GetLastOdsScanText(const VmListItem& item) const
{
    // Empty covers a machine that was never scanned and also a scan time that could not be
    // converted.
    return item.lastOdsScanText.isEmpty() ? m_impl->lastOdsScanNone : item.lastOdsScanText;
}

QString VmListLocHelper::GetBaseDateText(const VmListItem& item) const
{
    // Tested before the clamp below, which would turn the missing date into an age of 0.
    if (item.baseDateAge == -1)
        return m_impl->baseDateNone;
    // A date ahead of this clock is as fresh as bases can be.
    const uint64_t age = item.baseDateAge < 0 ? 0 : static_cast<uint64_t>(item.baseDateAge);
    return FormatTimeDelta(m_impl->localizer, age);
}

QString FormatTimeDelta(const QSharedPointer<framework::QtLocalizer>& localizer, uint64_t seconds)
{
    // Each division drops the remainder. 34,560,000 seconds give 9600 hours, 400 days and 13
    // months; the tests below then choose 1 year.
    const uint64_t hours = seconds / 3600;
    const uint64_t days = hours / 24;
    const uint64_t months = days / 30;
    // The cast picks one QVariant constructor explicitly; `uint64_t` may be `unsigned long`, for
    // which QVariant has none of its own.
    const auto delta = [](uint64_t count) {
        QVariantMap parameters;
        parameters.insert(QStringLiteral("DateTimeDelta"), QVariant(qulonglong(count)));
        return parameters;
    };
    // The largest unit must be tested first, since 400 days also have nonzero months, days and
    // hours. The test uses days, not 12 months: 360 to 364 days still read as 12 months.
    if (days >= 365)
        return localizer->Localize(QStringLiteral("TimeDelta_Loc_Years"), delta(days / 365));
    if (months != 0)
        return localizer->Localize(QStringLiteral("TimeDelta_Loc_Months"), delta(months));
    if (days != 0)
        return localizer->Localize(QStringLiteral("TimeDelta_Loc_Days"), delta(days));
    if (hours != 0)
        return localizer->Localize(QStringLiteral("TimeDelta_Loc_Hours"), delta(hours));
    // Reached up to 3599 seconds; this text is requested without a number.
    return localizer->Localize(QStringLiteral("TimeDelta_Loc_LessHour"), QVariantMap());
}

} // namespace vmlist_detail
} // namespace ui
