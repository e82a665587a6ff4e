/*
 * Checks the accessors that need no script engine: format filling and mapping, text caching, fixed
 * values and property writes. Item supplies declared properties, and the tests add dynamic ones
 * with setProperty, so both kinds of Qt property are covered. CountingAccessor shows through its
 * call count whether a cache went back to its inner accessor.
 */
#include "treemodel/accessors/accessors.h"

#include <QObject>

#include <gtest/gtest.h>

namespace {

using framework::scriptengine::treemodel::PropertyWriteAccessor;
using framework::scriptengine::treemodel::ValueReadAccessor;
using framework::ui::CachedReadDataAccessor;
using framework::ui::FormatPropertyReadAccessor;
using framework::ui::IReadAccessor;

// Q_OBJECT in a source file needs the accessors_test.moc include at the end. Fixed has no WRITE
// function, so setProperty on it fails.
class Item : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString Fixed READ Fixed)
public:
    QString Name() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    QString Fixed() const { return QStringLiteral("fixed"); }

private:
    QString m_name;
};

// Counts its calls and answers a number.
class CountingAccessor : public IReadAccessor
{
public:
    QVariant GetValue(QObject*) override
    {
        ++calls;
        // A number rather than a text, so that a direct answer (42) can be told from a cached one
        // ("42").
        return 42;
    }
    int calls = 0;
};

TEST(FormatAccessor, FormatsAndMappers)
{
    Item item;
    item.SetName("vm1");
    // Id and State are not declared in Item, so these calls create dynamic properties.
    item.setProperty("Id", 7);
    item.setProperty("State", "on");
    const QVariantMap states{{"State", QVariantMap{{"on", "Running"}, {"off", "Stopped"}}}};
    const QVariantMap withFallback{{"State", QVariantMap{{"off", "Stopped"}, {".*", "Unknown"}}}};
    // The two mappings chain: "on" becomes "Running", which "*" turns into the number 2. With the
    // format "x$(State)" the text is "xRunning", which has no entry, so ".*" gives 0.
    const QVariantMap whole{{"*", QVariantMap{{"Running", 2}, {".*", 0}}},
                            {"State", states["State"]}};
    // A miss without a ".*" entry differs by map: a property's sub-map gives an empty text, while
    // "*" leaves the formatted text as it is.
    const struct
    {
        const char* format;
        QVariantMap mapper;
        QVariant expected;
    } cases[] = {
        {"$(Name) ($(Id))", {}, "vm1 (7)"},
        {"no placeholders", {}, "no placeholders"},
        {"[$(Missing)]", {}, "[]"},
        {"$ $() $(a-b) $(Name)", {}, "$ $() $(a-b) vm1"},
        {"$(State)", states, "Running"},
        {"$(State)", QVariantMap{{"State", QVariantMap{{"off", "Stopped"}}}}, ""},
        {"$(State)", withFallback, "Unknown"},
        {"$(State)", whole, 2},
        {"x$(State)", whole, 0},
        {"$(Name)", QVariantMap{{"*", QVariantMap{{"other", 1}}}}, "vm1"},
        {"50%1 $(Name)", {}, "50vm1 vm1"},
    };
    for (const auto& row : cases) {
        FormatPropertyReadAccessor accessor(row.format, row.mapper);
        const QVariant value = accessor.GetValue(&item);
        EXPECT_EQ(value, row.expected) << row.format;
        // QVariant equality may convert between types, so 2 could equal "2"; the type is therefore
        // compared as well.
        EXPECT_EQ(value.type(), row.expected.type()) << row.format;
    }
    // A placeholder needs an object to read from, but a plain text does not, which lets the same
    // class serve headers.
    EXPECT_FALSE(FormatPropertyReadAccessor("$(Name)").GetValue(nullptr).isValid());
    EXPECT_EQ(FormatPropertyReadAccessor("Header").GetValue(nullptr), QVariant("Header"));
}

TEST(FormatAccessor, InsertedValuesAreNeverSubstitutedAgain)
{
    Item item;
    item.SetName("db%2");
    item.setProperty("Id", "%1");
    // Filling one placeholder after another would find the "%2" inside the inserted name and give
    // "db%1 (%1)".
    EXPECT_EQ(FormatPropertyReadAccessor("$(Name) ($(Id))").GetValue(&item), QVariant("db%2 (%1)"));
    EXPECT_EQ(FormatPropertyReadAccessor("$(Id)-$(Name)").GetValue(&item), QVariant("%1-db%2"));
}

TEST(CachedAccessor, CachesTheTextInTheItem)
{
    auto inner = QSharedPointer<CountingAccessor>::create();
    CachedReadDataAccessor cached("_cache", inner);
    Item item;
    EXPECT_EQ(cached.GetValue(&item), QVariant(42));
    EXPECT_EQ(cached.GetValue(&item), QVariant(QStringLiteral("42")));
    // The second read came from the "_cache" property, so the inner accessor ran once; the two
    // reads without an object below bring the count to 3.
    EXPECT_EQ(inner->calls, 1);
    // Without an object: the inner value, nothing cached.
    EXPECT_EQ(cached.GetValue(nullptr), QVariant(42));
    EXPECT_EQ(cached.GetValue(nullptr), QVariant(42));
    EXPECT_EQ(inner->calls, 3);
    EXPECT_THROW(CachedReadDataAccessor("", inner), std::runtime_error);
    EXPECT_THROW(CachedReadDataAccessor("_cache", nullptr), std::runtime_error);
    EXPECT_THROW(framework::ui::CreateCachedPropertyReadAccessor("x", nullptr), std::runtime_error);
}

TEST(WriteAccessor, NamesAndResults)
{
    Item item;
    EXPECT_EQ(PropertyWriteAccessor("$(Name)").Name(), "Name");
    // With no name between the parentheses the text is not a placeholder and is kept whole as the
    // property name.
    EXPECT_EQ(PropertyWriteAccessor("$()").Name(), "$()");
    EXPECT_EQ(PropertyWriteAccessor("Name").Name(), "Name");
    EXPECT_TRUE(PropertyWriteAccessor("$(Name)").SetValue(&item, "edited"));
    EXPECT_EQ(item.Name(), "edited");
    EXPECT_FALSE(PropertyWriteAccessor("Fixed").SetValue(&item, "x")); // read-only
    EXPECT_TRUE(PropertyWriteAccessor("Dynamic").SetValue(&item, "d"));
    EXPECT_EQ(item.property("Dynamic"), QVariant("d"));
    EXPECT_FALSE(PropertyWriteAccessor("Name").SetValue(nullptr, "x"));
    EXPECT_EQ(ValueReadAccessor(5).GetValue(nullptr), QVariant(5));
}

} // namespace

#include "accessors_test.moc"
