// The VM list's content as the plug-in folder's skin holds it, through the
// real localization manager and resource provider: every text of the list
// in "en" and "ru", the ages in words, and the status icons.
#include <qt/pagemodels/vmstatelist/vm_list_columns.h>
#include <qt/pagemodels/vmstatelist/vm_list_tree_model.h>

#include "framework/localizer/tests/localization_fixture.h"
#include "framework/tests/service_host_fixture.h"
#include "framework/ui/tests/widgets_test_support.h"
#include <framework/localizer/qt_localizer.h>
#include <qt/common/text/utf16_text.h>
#include <qt/viewmodels/vmstatelist/tests/vm_list_test_support.h>
#include <qt/viewmodels/vmstatelist/vmlistrows/vm_list_loc_helper.h>
#include <testsupport/screenshots.h>

#include <skin_images.h>

#include <base_services.h>

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QTreeView>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using namespace ui::vmlist_detail;
using localizertest::PluginFolder;
using localizertest::W;
using StateFilterForShot = ui::vmlist_detail::VmProtectionStateFilter;

// Holds what the list needs to give real texts: an application, a service host and trace capture,
// with localization set up on demand by Localizer(). The destructor body runs before the members
// are destroyed, so the localizer wrapper and the localization are released while the environment
// they were made in still exists.
class VmListSkinTest : public ::testing::Test
{
protected:
    ~VmListSkinTest() override
    {
        framework::services::FreeQtLocaliserWrapper();
        framework::services::FreeLocalization();
    }

    // Loads the plug-in's texts for one language and returns a localizer for the list.
    // Localization is global to the process, so the former language is freed first, and a test
    // finishes its checks in one language before it asks for the next. A failed load is recorded
    // as a test failure but does not stop the test.
    QSharedPointer<framework::QtLocalizer> Localizer(const std::string& language)
    {
        framework::services::FreeLocalization();
        EXPECT_TRUE(framework::services::InitLocalization(GetServiceLocator(), W(PluginFolder()),
                                                          W(PluginFolder() + "/skin"), language));
        return QSharedPointer<framework::QtLocalizer>(
            new framework::QtLocalizer(QStringLiteral("vmstatelist")));
    }

    uitest::ApplicationGuard m_application;
    hosttest::ScopedEnvironmentService m_environment;
    vzm_test::ScopedBaseServices m_base;
};

TEST_F(VmListSkinTest, EveryTextOfTheListIsThereInBothLanguages)
{
    for (const char* language : {"en", "ru"}) {
        SCOPED_TRACE(language);
        const QSharedPointer<framework::QtLocalizer> localizer = Localizer(language);
        // Drops what loading the language traced, so the level check at the end of the round sees
        // only the traces of the lookups below.
        m_base.Clear();
        for (const auto& entry : vmlisttest::ListTexts(u"")) {
            const QString key = framework::utils::Utf16ToQString(entry.first);
            QVariantMap number;
            // The same number goes to each text, including those that have no place for it. 7 then
            // serves as the marker to look for in the result.
            number.insert("DateTimeDelta", QVariant(qulonglong(7)));
            const QString text = localizer->Localize(key, number);
            EXPECT_FALSE(text.isEmpty()) << key.toStdString();
            // A text with a number shows it, and no parameter stays unfilled.
            EXPECT_FALSE(text.contains('%')) << text.toStdString();
            // The comparison works both ways: a text that counts must contain the 7, and the "less
            // than an hour" text, like the other texts without a number, must not.
            const bool counts = key.startsWith("TimeDelta_Loc_") && key != "TimeDelta_Loc_LessHour";
            EXPECT_EQ(counts, text.contains('7')) << text.toStdString();
        }
        // No text was missing.
        for (const vzm_test::TraceEntry& entry : m_base.Traces())
            EXPECT_GT(entry.level, 500u) << entry.text;
    }
}

// Ages turn into whole units of the largest size that fits, rounded down. With 30 days to a month,
// 364 days are 12 months (364 / 30 = 12.1), and one day more is already 1 year. The number stands
// after the noun, so the Russian word is the same for 1, 2, 5 and 21.
TEST_F(VmListSkinTest, TheAgesReadRightForEveryNumber)
{
    struct Case
    {
        uint64_t seconds;
        const char* en;
        const char* ru;
    };
    const uint64_t day = 86400;
    const Case cases[] = {
        {0, "Less than an hour", "Менее часа"},   {3600, "Hours: 1", "Часов: 1"},
        {2 * 3600, "Hours: 2", "Часов: 2"},       {5 * 3600, "Hours: 5", "Часов: 5"},
        {21 * 3600, "Hours: 21", "Часов: 21"},    {day, "Days: 1", "Дней: 1"},
        {22 * day, "Days: 22", "Дней: 22"},       {30 * day, "Months: 1", "Месяцев: 1"},
        {364 * day, "Months: 12", "Месяцев: 12"}, {365 * day, "Years: 1", "Лет: 1"},
        {3 * 365 * day, "Years: 3", "Лет: 3"},
    };
    // The English cases are all run before the Russian localizer is made, because making it
    // replaces the loaded language.
    const QSharedPointer<framework::QtLocalizer> en = Localizer("en");
    for (const Case& c : cases)
        EXPECT_EQ(QString::fromUtf8(c.en), FormatTimeDelta(en, c.seconds)) << c.seconds;
    const QSharedPointer<framework::QtLocalizer> ru = Localizer("ru");
    for (const Case& c : cases)
        EXPECT_EQ(QString::fromUtf8(c.ru), FormatTimeDelta(ru, c.seconds)) << c.seconds;
    const VmListLocHelper helper(ru);
    VmListItem item;
    // A negative age stands for a date that is not known. The tenant and the last scan are left as
    // a new item has them, which must read as unknown and never scanned.
    item.baseDateAge = -1;
    EXPECT_EQ(QString::fromUtf8("Неизвестно"), helper.GetBaseDateText(item));
    EXPECT_EQ(QString::fromUtf8("Неизвестный арендатор"), helper.GetTenantNameText(item));
    EXPECT_EQ(QString::fromUtf8("Не проверялась"), helper.GetLastOdsScanText(item));
}

// The icon table is made once per process, at its first use: the check runs
// in a process of its own, in which that first use comes after the resource
// provider is installed, as it does in the plug-in.
bool IconsAreTheSkinsImages()
{
    // Has to stay ahead of the first GetProtectionStatusIcon call below, since the icon table is
    // filled by that call and kept.
    framework::services::InitQtLocaliserWrapper(framework::services::GetLocalizerFactory(),
                                                W(PluginFolder() + "/skin"));
    const struct
    {
        ProtectionCommonStatus::Type status;
        vzm::skin::VmStatus image;
    } icons[] = {
        {ProtectionCommonStatus::Off, vzm::skin::VmStatus::Off},
        {ProtectionCommonStatus::On, vzm::skin::VmStatus::On},
        {ProtectionCommonStatus::Protected, vzm::skin::VmStatus::Protected},
    };
    // A wrong image does not end the loop, so one run names each status that differs.
    bool same = true;
    for (const auto& icon : icons) {
        // QImage takes the pixel format into account when comparing, so the icon's image is
        // brought to one fixed format before it is held against the skin's.
        const QImage shown = GetProtectionStatusIcon(icon.status)
                                 .pixmap(16, 16)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        if (shown != vzm::skin::DrawVmStatusIcon(icon.image)) {
            // This runs in a child process, where only the exit code and stderr reach the parent,
            // so the mismatch is printed and not reported through a test macro.
            std::fprintf(stderr, "status %d: not the skin's image\n", int(icon.status));
            same = false;
        }
    }
    return same;
}

// A list of machines in every state, shown in a view, kept as
// rows_<language>.png in testsupport::ScreenshotFolder("vm_list") for a look at the texts
// and icons.
bool ShowRows(const QSharedPointer<framework::QtLocalizer>& localizer, const char* language)
{
    using vmlisttest::Record;
    using Net = services::NetworkProtectionStatus;
    using Mode = services::NetworkProtectionMode;
    // Dates are set relative to the present so that the pictures show the same ages on any day:
    // bases 40 days old read as 1 month, and 800 days as 2 years.
    const int64_t now = QDateTime::currentSecsSinceEpoch();
    const services::VmStateList list = vmlisttest::List(
        {Record(u"web 01")
             .Protected()
             .Tenant(u"Contoso")
             .Network(Net::Protected, Mode::Normal)
             .Profile(services::ProtectionProfileType::Root)
             .Platform(services::PlatformType::Server)
             .Availability(services::AvailabilityStatus::Online,
                           services::NetworkAvailabilityStatus::Available)
             .Nsx(services::NsxProtectableStatus::Applied, services::NsxProtectableStatus::Applied)
             .BasesDate(now - 5 * 3600)
             .LastScan(now - 2 * 86400),
         Record(u"web 02")
             .Network(Net::Protected, Mode::Mirrored)
             .Profile(services::ProtectionProfileType::Custom, u"Web servers")
             .Platform(services::PlatformType::Desktop)
             .Availability(services::AvailabilityStatus::Unavailable,
                           services::NetworkAvailabilityStatus::Online)
             .Nsx(services::NsxProtectableStatus::NotApplied,
                  services::NsxProtectableStatus::NotApplicable)
             .BasesDate(now - 40 * 86400),
         Record(u"db 10")
             .Power(services::PowerState::PowerOff)
             .Network(Net::NotProtected, Mode::Normal)
             .Profile(services::ProtectionProfileType::ProtectionDisabled)
             .BasesDate(now - 800 * 86400)
             .LastScan(now - 400 * 86400),
         Record(u"db 9").Profile(services::ProtectionProfileType::Unprotected)});
    StateFilterForShot* filter = new StateFilterForShot;
    // Declared before the view, so the view that points at it is destroyed first.
    ui::VmListTreeModel model(filter);
    model.SetLocalizer(localizer);
    model.UpdateTree(list);
    // Names sort by the value of their numbers, so "db 9" comes above "db 10".
    model.sort(kColumnName, Qt::AscendingOrder);
    QTreeView view;
    view.setRootIsDecorated(false);
    view.setModel(&model);
    for (int column = 0; column < kVmListColumnCount; ++column)
        view.resizeColumnToContents(column);
    view.resize(1500, 180);
    view.show();
    // Lets the pending show and layout events run before the picture is taken.
    QCoreApplication::processEvents();
    const QString folder = QString::fromStdString(testsupport::ScreenshotFolder("vm_list"));
    // All four machines have to be there, the powered-off one too, before a picture is written. A
    // picture that cannot be saved counts as a failure as well.
    return model.rowCount() == 4 &&
           view.grab().save(QStringLiteral("%1/rows_%2.png").arg(folder, language));
}

TEST_F(VmListSkinTest, TheStatusIconsAreTheSkinsImages)
{
    // In this style the child starts the test program anew and runs only this test, so no earlier
    // test can have filled the icon table.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            bool ok = true;
            for (const char* language : {"ru", "en"}) {
                // Sets up the language before the icon check installs the wrapper that uses it.
                const QSharedPointer<framework::QtLocalizer> localizer = Localizer(language);
                // `ok` comes last so that a failure in the first language does not skip the
                // second. The rows are drawn only if the icons were right.
                ok = IconsAreTheSkinsImages() && ShowRows(localizer, language) && ok;
                // The wrapper is installed again in each round, so it is released here. The
                // fixture's destructor cannot do it, as std::exit leaves without unwinding the
                // test.
                framework::services::FreeQtLocaliserWrapper();
            }
            std::exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
