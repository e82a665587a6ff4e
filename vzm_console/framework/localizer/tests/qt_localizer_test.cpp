// The Qt localizer and its wrapper over the real localization manager.
#include "framework/localizer/qt_localizer.h"
#include "framework/localizer/tests/localization_fixture.h"

#include <pyx/contracts.h>

#include <QCoreApplication>
#include <QFile>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace {

using framework::QtLocalizer;
using localizertest::W;
namespace services = framework::services;

// Adds a "page" scope to the skin and starts the service in English, with a localizer over that
// scope ready for each test.
class QtLocalizerTest : public localizertest::LocalizationTest
{
protected:
    void SetUp() override
    {
        LocalizationTest::SetUp();
        // Written before Init, so the scope is on disk when the service starts.
        Write("en/lexicon/page.json",
              R"({"hello": "Hello, %user% from %site%!", "title": "Title", "empty": ""})");
        Init("en");
        m_localizer = std::make_unique<QtLocalizer>(QStringLiteral("page"));
    }
    void TearDown() override
    {
        // The localizer and the provider hold objects made by the service, so both are released
        // before the base class frees it.
        m_localizer.reset();
        services::FreeQtLocaliserWrapper();
        LocalizationTest::TearDown();
    }
    std::unique_ptr<QtLocalizer> m_localizer;
};

TEST_F(QtLocalizerTest, AnEmptyKeyIsNullAndAsksNothing)
{
    m_base.Clear();
    EXPECT_TRUE(m_localizer->Localize(QString()).isNull());
    EXPECT_TRUE(m_localizer->LocalizeOptional(QString(), "title").isNull());
    // A failure gives a null string too, but with a trace; no trace at all shows that the
    // localizer was not asked.
    EXPECT_TRUE(m_base.Traces().empty());
}

TEST_F(QtLocalizerTest, ParametersFromTheMapObjectsAndAncestors)
{
    QObject ancestor;
    ancestor.setProperty("site", "ancestor-site");
    // Has "user" but no "site", so that one must come from the parent. Declared after its parent,
    // it is destroyed first and detaches itself, so the parent does not delete a stack object.
    QObject viewModel(&ancestor);
    viewModel.setProperty("user", "vm-user");
    QObject other;
    other.setProperty("user", "other-user");
    other.setProperty("site", "other-site");

    // In the third row "b" has a "site" of its own, yet the ancestor of "a" supplies it, because
    // the chain of "a" is searched to its end first. The last row resolves nothing and keeps both
    // placeholders.
    const struct
    {
        QVariantMap params;
        const char* text;
    } cases[] = {
        {{{"user", "Ann"}, {"site", "HQ"}}, "Hello, Ann from HQ!"},
        {{{"a", QVariant::fromValue<QObject*>(&viewModel)}}, "Hello, vm-user from ancestor-site!"},
        // The smaller key wins between objects; a direct entry over both.
        {{{"a", QVariant::fromValue<QObject*>(&viewModel)},
          {"b", QVariant::fromValue<QObject*>(&other)}},
         "Hello, vm-user from ancestor-site!"},
        {{{"a", QVariant::fromValue<QObject*>(&other)},
          {"b", QVariant::fromValue<QObject*>(&viewModel)}},
         "Hello, other-user from other-site!"},
        {{{"a", QVariant::fromValue<QObject*>(&other)}, {"site", "direct"}},
         "Hello, other-user from direct!"},
        {{}, "Hello, %user% from %site%!"},
    };
    for (const auto& row : cases)
        EXPECT_EQ(m_localizer->Localize("hello", row.params), QString::fromUtf8(row.text));
    m_base.Clear();
    // "user" is found and "site" is not; the trace carries the message thrown by QtParamsResolver.
    m_localizer->Localize("hello", {{"user", "Ann"}});
    EXPECT_TRUE(m_base.Traced("Cannot resolve key 'site', error: Key not found"));
}

TEST_F(QtLocalizerTest, OptionalTexts)
{
    EXPECT_EQ(m_localizer->LocalizeOptional("missing", "title"), "Title");
    const QString none = m_localizer->LocalizeOptional("missing", "also_missing");
    EXPECT_TRUE(none.isEmpty());
    // Empty but not null: the keys were looked up and had no text, which differs from an empty key
    // or a failure.
    EXPECT_FALSE(none.isNull());
}

TEST_F(QtLocalizerTest, DatesInLocalTime)
{
    // Fixes local time to UTC so that the expected hours hold on any machine; tzset makes the C
    // library read the new value.
    testsupport::ScopedEnv zone("TZ", "UTC");
    tzset();
    const QDateTime instant(QDate(2024, 3, 5), QTime(7, 8, 9), Qt::UTC);
    // Thirteen names on purpose: the extra one must be ignored and not shift the others.
    QVariantList twelve;
    for (const char* name : {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct",
                             "Nov", "Dec", "extra"})
        twelve << QString::fromUtf8(name);
    EXPECT_EQ(m_localizer->LocalizeDateTimeCustom(instant, "%d.%m.%Y %H:%M:%S"),
              "05.03.2024 07:08:09");
    // Without month names %B gives nothing, not the English name.
    EXPECT_EQ(m_localizer->LocalizeDateTimeCustom(instant, "[%B]"), "[]");
    EXPECT_EQ(m_localizer->LocalizeDateTimeCustom(instant, "%B %Y", twelve), "Mar 2024");
    const QString invalid = m_localizer->LocalizeDateTimeCustom(QDateTime(), "%Y");
    EXPECT_TRUE(invalid.isEmpty());
    EXPECT_FALSE(invalid.isNull());
    // This instant is 7258118400 seconds after 1970, beyond the 4294967295 that 32 bits hold, so a
    // narrowed value would show another year.
    EXPECT_EQ(m_localizer->LocalizeDateTimeCustom(
                  QDateTime(QDate(2200, 1, 1), QTime(0, 0), Qt::UTC), "%d.%m.%Y"),
              "01.01.2200");
    m_base.Clear();
    // The default time counts as midnight, which makes this a valid instant of -86400 seconds. The
    // null string and the trace therefore come from the refused conversion; an invalid date-time
    // would give the empty text.
    EXPECT_TRUE(
        m_localizer->LocalizeDateTimeCustom(QDateTime(QDate(1969, 12, 31), QTime(), Qt::UTC), "%Y")
            .isNull());
    ASSERT_EQ(m_base.Traces().size(), 1u);
    EXPECT_EQ(m_base.Traces()[0].level, 300u);
}

TEST_F(QtLocalizerTest, CreateSharesTheLocalizer)
{
    // The null check comes before the argument's localizer is read.
    EXPECT_THROW(QtLocalizer::Create(nullptr), code_contracts::RequireViolationException);
    QObject parent;
    QtLocalizer child(m_localizer->GetLocalizer(), &parent);
    EXPECT_EQ(child.parent(), &parent);
    QSharedPointer<QtLocalizer> copy = QtLocalizer::Create(&child);
    EXPECT_EQ(copy->parent(), nullptr);
    // The same object through two steps, first into the child and then into its copy.
    EXPECT_EQ(copy->GetLocalizer(), m_localizer->GetLocalizer());
    EXPECT_EQ(copy->Localize("title"), "Title");
    EXPECT_THROW(QtLocalizer(boost::shared_ptr<framework::localization::ILocalizer>()),
                 code_contracts::RequireViolationException);
}

TEST_F(QtLocalizerTest, TheWrapperInstallsTheProvider)
{
    // A missing factory breaks an invariant here, whereas the constructors of QtLocalizer report a
    // null argument as a broken requirement.
    EXPECT_THROW(services::InitQtLocaliserWrapper({}, W(m_skin.Path())),
                 code_contracts::InvariantViolationException);
    Write("neutral/decl/forms/page.ui", "<ui/>");
    const QString served = QString::fromStdString(m_skin.Path()) + "/decl/forms/page.ui";
    // The file lies under resources/neutral, so nothing exists at this path on disk; once it opens
    // below, the provider must have served it.
    EXPECT_FALSE(QFile::exists(served));
    services::InitQtLocaliserWrapper(services::GetLocalizerFactory(), W(m_skin.Path()));
    QFile file(served);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "<ui/>");
    // Closed first, so that no open file depends on the provider when it is removed.
    file.close();
    services::FreeQtLocaliserWrapper();
    EXPECT_FALSE(QFile::exists(served));
}

} // namespace
