// A page's mapped fields, listed once. Each row joins a property of the
// view model (its getter and setter slots and its changed signal) to a field
// of the settings structure the page edits, through a conversion; the
// page's load, its store and its change connections walk the rows in
// order. The properties, signals and slots themselves stay declared in the
// class, since moc reads them there.
//
// The lock objects of a page's lockable fields are kept the same way, by
// field id (FieldLocks).
//
// A page builds its table at first use (a function-local static) and reads
// it only afterwards. GUI thread, like the pages.
#pragma once

#include <qt/common/lockfield/qlockfielddata.h>

#include <pyx/contracts.h>

#include <QtCore/QByteArray>
#include <QtCore/QMetaMethod>
#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <boost/shared_ptr.hpp>

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <type_traits>
#include <utility>
#include <vector>

namespace framework {

class Profile;
template <class Ui, class Product> class MapperPair;

namespace ui {

// The settings of a table whose fields are stored nowhere: a dialog whose
// values arrive as properties and leave as its results.
struct NoSettings
{
};

// One row. `load` shows the stored value through the page's setter, `store`
// writes the page's value back; either may be empty (nothing happens).
// `changed` is the SIGNAL() text of the signal that announces the field's
// change, or empty for a field whose change the page does not follow.
template <class Page, class Settings = NoSettings> struct Field
{
    std::function<void(Page&, const Settings&)> load;
    std::function<void(Page&, Settings&)> store;
    QByteArray changed;
};

template <class Page, class Settings = NoSettings> class FieldTable
{
public:
    using Row = Field<Page, Settings>;

    FieldTable(std::initializer_list<Row> rows) : m_rows(rows) {}

    // Each row's load, in row order. The setters store and announce only
    // what differs from what the page shows, so a load announces the
    // changed fields in row order and nothing else.
    void Load(Page& page, const Settings& stored) const
    {
        for (const Row& row : m_rows)
            if (row.load)
                row.load(page, stored);
    }

    // Each row's store, in row order; no other part of `stored` changes.
    void Store(Page& page, Settings& stored) const
    {
        for (const Row& row : m_rows)
            if (row.store)
                row.store(page, stored);
    }

    // Connects the changed signal of each row that has one, in row order,
    // to `method` of `receiver` (a SIGNAL() or SLOT() text). A connection
    // Qt refuses breaks the invariant (ConnectChecked).
    void Connect(const Page& page, const QObject* receiver, const char* method) const;

    std::size_t Size() const noexcept { return m_rows.size(); }

private:
    std::vector<Row> m_rows;
};

namespace fields {
namespace detail {

template <class Pointer> struct MemberPointer;
template <class Type, class Class> struct MemberPointer<Type Class::*>
{
    using ClassType = Class;
};

// The field that a path of member pointers names in `object`
// (At(s, &S::scan, &Scan::level) is s.scan.level), const when `object` is.
template <class Object> Object& At(Object& object) noexcept
{
    return object;
}
template <class Object, class Type, class Class, class... Rest>
decltype(auto) At(Object& object, Type Class::*first, Rest... rest) noexcept
{
    return At(object.*first, rest...);
}

// The settings structure that a path starts from.
template <class... Path> struct PathStart;
template <class First, class... Rest> struct PathStart<First, Rest...>
{
    using Type = typename MemberPointer<First>::ClassType;
};
template <class... Path> using SettingsOf = typename PathStart<Path...>::Type;

// The SIGNAL() text of `signal`. Precondition: `signal` is a signal of a
// class with a meta-object, not a plain member function or slot.
template <class Signal> QByteArray SignalText(Signal signal)
{
    const QMetaMethod method = QMetaMethod::fromSignal(signal);
    CONTRACT_REQUIRE(method.isValid());
    return QByteArray::number(QSIGNAL_CODE) + method.methodSignature();
}

template <class Value> using Bare = std::remove_cv_t<std::remove_reference_t<Value>>;

} // namespace detail

// A field shown as it is stored. The two types are equal, or both are
// arithmetic and convert by static_cast: an int property over a uint32_t
// field, a 0-or-1 int over a bool, an int over the low 8 bits of a
// uint8_t. `get` and `set` are the property's slots, `changed` its signal,
// `path...` the member pointers from the settings structure to the field.
template <class Get, class Page, class Arg, class Signal, class... Path>
Field<Page, detail::SettingsOf<Path...>> Plain(Get get, void (Page::*set)(Arg), Signal changed,
                                               Path... path)
{
    using Settings = detail::SettingsOf<Path...>;
    using Shown = detail::Bare<Arg>;
    using Stored = detail::Bare<decltype(detail::At(std::declval<Settings&>(), path...))>;
    static_assert(std::is_same<Shown, Stored>::value ||
                      (std::is_arithmetic<Shown>::value && std::is_arithmetic<Stored>::value),
                  "a plain field shows its stored type, or converts between arithmetic types");
    return {[set, path...](Page& page, const Settings& stored) {
                (page.*set)(static_cast<Shown>(detail::At(stored, path...)));
            },
            [get, path...](Page& page, Settings& stored) {
                detail::At(stored, path...) = static_cast<Stored>(std::invoke(get, page));
            },
            detail::SignalText(changed)};
}

// A field shown through a value table: a stored number (the representation
// of the table's product values) shown as its UI value, the table's UI
// default for a number without a row. Written back through
// FromUiKeeping: a stored number the UI cannot show stays until the
// administrator picks another value. `mapper` must outlive the row (the
// tables are process-wide).
template <class Get, class Page, class Arg, class Signal, class Ui, class Product, class... Path>
Field<Page, detail::SettingsOf<Path...>> Mapped(Get get, void (Page::*set)(Arg), Signal changed,
                                                const MapperPair<Ui, Product>& mapper, Path... path)
{
    using Settings = detail::SettingsOf<Path...>;
    using Stored = detail::Bare<decltype(detail::At(std::declval<Settings&>(), path...))>;
    static_assert(std::is_same<typename Product::value_type, Stored>::value,
                  "the field holds the representation of the table's product values");
    const MapperPair<Ui, Product>* table = &mapper;
    return {[set, table, path...](Page& page, const Settings& stored) {
                (page.*set)(table->ToUi(Product::FromValue(detail::At(stored, path...))));
            },
            [get, table, path...](Page& page, Settings& stored) {
                Stored& field = detail::At(stored, path...);
                field =
                    table->FromUiKeeping(std::invoke(get, page), Product::FromValue(field)).value();
            },
            detail::SignalText(changed)};
}

// One bit of an integer field shown as a bool property. Load shows whether
// `bit` is set; store sets or clears it and keeps every other bit, so rows
// over the bits of one field write it together without losing the bits no
// row shows.
template <class Get, class Page, class Signal, class Bit, class... Path>
Field<Page, detail::SettingsOf<Path...>> Flag(Get get, void (Page::*set)(bool), Signal changed,
                                              Bit bit, Path... path)
{
    using Settings = detail::SettingsOf<Path...>;
    using Stored = detail::Bare<decltype(detail::At(std::declval<Settings&>(), path...))>;
    static_assert(std::is_integral<Stored>::value && std::is_integral<Bit>::value,
                  "a flag is a bit of an integer field");
    return {[set, bit, path...](Page& page, const Settings& stored) {
                (page.*set)((detail::At(stored, path...) & bit) != 0);
            },
            [get, bit, path...](Page& page, Settings& stored) {
                Stored& field = detail::At(stored, path...);
                field = static_cast<Stored>(std::invoke(get, page) ? field | bit : field & ~bit);
            },
            detail::SignalText(changed)};
}

// A field whose load or store is the page's own (a conversion with a
// range, a value kept while the UI shows it unchanged, a child view
// model's part of the settings). Either function may be empty; without
// `changed` the row announces nothing the table connects.
template <class Page, class Settings>
Field<Page, Settings> Custom(std::function<void(Page&, const Settings&)> load,
                             std::function<void(Page&, Settings&)> store)
{
    return {std::move(load), std::move(store), QByteArray()};
}
template <class Page, class Settings, class Signal>
Field<Page, Settings> Custom(std::function<void(Page&, const Settings&)> load,
                             std::function<void(Page&, Settings&)> store, Signal changed)
{
    return {std::move(load), std::move(store), detail::SignalText(changed)};
}

// A field stored nowhere whose change the page follows: a dialog's value,
// which the creation parameters set and the opener reads back.
template <class Page, class... Args> Field<Page> Unstored(void (Page::*changed)(Args...))
{
    return {{}, {}, detail::SignalText(changed)};
}

} // namespace fields

// ConnectChecked of one row's signal; out of line, so that this header does
// not include the connect helpers.
void ConnectFieldChanged(const QObject* page, const QByteArray& changed, const QObject* receiver,
                         const char* method);

template <class Page, class Settings>
void FieldTable<Page, Settings>::Connect(const Page& page, const QObject* receiver,
                                         const char* method) const
{
    for (const Row& row : m_rows)
        if (!row.changed.isEmpty())
            ConnectFieldChanged(&page, row.changed, receiver, method);
}

// The lock objects of a page's lockable fields: one ui::QLockFieldData per
// field id, each a Qt child of the page. The page names its field ids once,
// here; its lock getters, its load, its sync and its connections go through
// this list. GUI thread only.
class FieldLocks
{
public:
    // Makes the locks of `fieldIds`, in that order, each over `profile` with
    // `parent` as its Qt parent. Preconditions, checked before any lock is
    // made: `profile` is not empty and no id is listed twice.
    FieldLocks(const boost::shared_ptr<Profile>& profile, std::initializer_list<int> fieldIds,
               QObject* parent);
    FieldLocks(const FieldLocks&) = delete;
    FieldLocks& operator=(const FieldLocks&) = delete;

    // The lock of `fieldId`, or null once it has been destroyed. An id that
    // was not listed breaks the precondition.
    ::ui::QLockFieldData* Find(int fieldId) const;
    // Each lock, in list order, re-reads its state from `profile`, or writes
    // its mandatory flag into it (the lock's own contracts). A lock that
    // has been destroyed breaks the invariant.
    void UpdateFromProfile(const boost::shared_ptr<Profile>& profile) const;
    void SyncToProfile(const boost::shared_ptr<Profile>& profile) const;
    // Each lock's IsMandatoryChanged(), in list order, to `method` of
    // `receiver`; a refused connection breaks the invariant.
    void ConnectMandatoryChanged(const QObject* receiver, const char* method) const;

private:
    ::ui::QLockFieldData& Lock(const QPointer<::ui::QLockFieldData>& lock) const;

    std::vector<std::pair<int, QPointer<::ui::QLockFieldData>>> m_locks;
};

} // namespace ui
} // namespace framework
