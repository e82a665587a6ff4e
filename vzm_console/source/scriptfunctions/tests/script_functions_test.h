// What the script-function tests share: an engine with the global functions,
// a page (the view, with a Qt localizer over a fixed text table), a view
// model with the property kinds bindings meet, and Qt's messages recorded.
#pragma once

#include "framework/ui/tests/widgets_test_support.h"
#include "scriptfunctions/script_functions.h"

#include <framework/localizer/qt_localizer.h>
#include <framework/scriptengine/scoped_script_context.h>
#include <framework/ui/treemodel/icolumn_info.h>
#include <scriptfunctions/tree_view_setup.h>
#include <treemodel/accessors/accessors.h>

#include <QAbstractItemDelegate>
#include <QMap>
#include <QPointer>
#include <QScriptEngine>
#include <QStringList>
#include <QVariantMap>
#include <QWidget>

#include <boost/make_shared.hpp>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace scripttest {

// Texts by key: "T(" + key + ")", and the table's entries.
class FakeLocalizer : public framework::localization::ILocalizer
{
public:
    // Public, so that a test can add entries. Lookups read the table on each call, so later
    // additions take effect at once.
    std::map<std::u16string, std::u16string> texts;

    // The overloads differ only in their signatures: the extra text and the resolver are ignored,
    // and the key alone decides the result.
    std::u16string GetString(const std::u16string& key, const std::u16string&,
                             framework::localization::IParamResolver&) override
    {
        return Text(key);
    }
    std::u16string GetString(const std::u16string& key,
                             framework::localization::IParamResolver&) override
    {
        return Text(key);
    }
    std::u16string GetString(const std::u16string& key, const std::u16string&) override
    {
        return Text(key);
    }
    std::u16string GetString(const std::u16string& key) const override { return Text(key); }
    std::string ReadStream(const std::u16string&) override
    {
        // Fails loudly, so that code which unexpectedly reads a stream this way does not go on
        // with an empty text.
        throw std::runtime_error("no streams");
    }
    // Streams made afresh for every request of their key; none for others.
    std::map<std::u16string, std::function<pyx::objptr_t<pyx::IIO>()>> streams;
    void GetStream(const std::u16string& key, pyx::objptr_t<pyx::IIO>& stream) override
    {
        // The factory runs on each request, so no two callers share a read position unless the
        // factory itself hands out one stream. An unknown key overwrites the caller's pointer with
        // null.
        const auto found = streams.find(key);
        stream = found != streams.end() ? found->second() : nullptr;
    }
    void
    SetParamResolver(const boost::shared_ptr<framework::localization::IParamResolver>&) override
    {
    }

private:
    std::u16string Text(const std::u16string& key) const
    {
        // Presence decides and not content, so an entry with an empty text is returned as it is.
        // Without an entry the key stays visible: u"a" gives u"T(a)".
        const auto found = texts.find(key);
        return found != texts.end() ? found->second : u"T(" + key + u")";
    }
};

// The view of a page: publishes its Qt localizer as "Localizer".
class Page : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QObject* Localizer READ GetLocalizer)
public:
    // The member initializers at the end of the class have run before this body, so "fake" is
    // ready to be passed on. With false, "localizer" stays null, and so does the property that
    // scripts read.
    explicit Page(bool withLocalizer = true)
    {
        if (withLocalizer)
            localizer = new framework::QtLocalizer(fake, this);
    }
    QObject* GetLocalizer() const { return localizer; }

    boost::shared_ptr<FakeLocalizer> fake = boost::make_shared<FakeLocalizer>();
    framework::QtLocalizer* localizer = nullptr;
};

// Has one property for each case a binding has to tell apart: values with a change signal, an
// enum, a constant map and a constant list, and "silent", which can be written but announces
// nothing.
class ViewModel : public QObject
{
    Q_OBJECT
    Q_ENUMS(Mode)
    Q_PROPERTY(QString text READ GetText WRITE SetText NOTIFY TextChanged)
    Q_PROPERTY(bool flag READ GetFlag WRITE SetFlag NOTIFY FlagChanged)
    Q_PROPERTY(int count READ GetCount WRITE SetCount NOTIFY CountChanged)
    Q_PROPERTY(Mode mode READ GetMode WRITE SetMode NOTIFY ModeChanged)
    Q_PROPERTY(QVariantMap choices READ GetChoices CONSTANT)
    Q_PROPERTY(QVariantList list READ GetList CONSTANT)
    Q_PROPERTY(QString silent READ GetSilent WRITE SetSilent)
public:
    // The values have gaps on purpose of lookup: value 5 is at position 2, so code that mixes up
    // value and index gives a wrong name, and 3 has no name at all.
    enum Mode
    {
        Off = 0,
        Manual = 2,
        Automatic = 5
    };

    QString GetText() const { return m_text; }
    void SetText(const QString& value)
    {
        // An equal value ends here without a signal. This stops a two-way binding from going
        // round: the value written back by the other side is already stored.
        if (value == m_text)
            return;
        // Stored before the signal, because connected scripts and bindings read the property while
        // the signal is being delivered.
        m_text = value;
        emit TextChanged();
    }
    bool GetFlag() const { return m_flag; }
    void SetFlag(bool value)
    {
        if (value == m_flag)
            return;
        m_flag = value;
        emit FlagChanged();
    }
    int GetCount() const { return m_count; }
    void SetCount(int value)
    {
        if (value == m_count)
            return;
        m_count = value;
        emit CountChanged();
    }
    Mode GetMode() const { return m_mode; }
    void SetMode(Mode value)
    {
        if (value == m_mode)
            return;
        m_mode = value;
        emit ModeChanged();
    }
    // QVariantMap sorts by key, so readers see "a" before "b" whatever the order written here.
    QVariantMap GetChoices() const { return {{"b", "Bee"}, {"a", "Ay"}}; }
    QVariantList GetList() const { return {"x", "y"}; }
    QString GetSilent() const { return m_silent; }
    // Sends no signal even when the value changes; the property declares none.
    void SetSilent(const QString& value) { m_silent = value; }

signals:
    void TextChanged();
    void FlagChanged();
    void CountChanged();
    void ModeChanged();

private:
    QString m_text;
    bool m_flag = false;
    int m_count = 0;
    Mode m_mode = Off;
    QString m_silent;
};

// Qt's messages while the recorder lives.
class Messages
{
public:
    // Replaces the current handler and keeps it for the destructor. Record does not pass messages
    // on, so they are collected and not printed.
    Messages() { m_previous = qInstallMessageHandler(Record); }
    // Puts back the handler found at construction, so recorders have to end in the reverse order
    // of their creation.
    ~Messages() { qInstallMessageHandler(m_previous); }
    // How many messages hold `part`.
    int Count(const QString& part) const
    {
        int count = 0;
        // contains() adds 0 or 1, so a message that holds the part twice still counts once.
        for (const QString& text : Texts())
            count += text.contains(part);
        return count;
    }
    // Static because a Qt message handler is a plain function without an object. The list is
    // therefore shared by all recorders and outlives them, which is why Harness clears it when it
    // starts.
    static QStringList& Texts()
    {
        static QStringList texts;
        return texts;
    }
    void Clear() { Texts().clear(); }

private:
    static void Record(QtMsgType, const QMessageLogContext&, const QString& text)
    {
        Texts().append(text);
    }
    QtMessageHandler m_previous;
};

// The list views' column description and proxy, in place of the views' own
// (installed with SetTreeViewParts).
// A column description: one accessor per role, read from the row object.
class Column : public framework::ui::IColumnInfo
{
public:
    QMap<int, QSharedPointer<framework::ui::IReadAccessor>> header, data;
    QMap<int, QSharedPointer<framework::ui::IWriteAccessor>> write;
    // Does not own the delegate, and turns null by itself if the delegate is deleted elsewhere.
    QPointer<QAbstractItemDelegate> delegate;

    bool GetHeaderData(int, Qt::Orientation, int role, QVariant& value) override
    {
        // Tested first because operator[] on a QMap would insert a null accessor for an unknown
        // role. On false, "value" is left untouched.
        if (!header.contains(role))
            return false;
        // A header belongs to no row, so the accessor is given a null object. Section and
        // orientation play no part.
        value = header[role]->GetValue(nullptr);
        return true;
    }
    bool GetData(const QModelIndex& index, int role, QVariant& value) override
    {
        if (!data.contains(role))
            return false;
        value = data[role]->GetValue(Row(index));
        return true;
    }
    bool SetData(const QModelIndex& index, const QVariant& value, int role) override
    {
        // The && keeps a role without a write accessor from reaching operator[]; such a role
        // simply reports false.
        return write.contains(role) && write[role]->SetValue(Row(index), value);
    }
    QAbstractItemDelegate* GetItemDelegate() override { return delegate; }

private:
    // The model has to supply the row's object under role 33. An invalid index, or a value of
    // another kind, gives null, which is passed on to the accessor.
    static QObject* Row(const QModelIndex& index) { return index.data(33).value<QObject*>(); }
};

class Builder : public framework::scriptengine::treemodel::IColumnBuilder
{
public:
    void SetHeaderAccessor(int role,
                           const QSharedPointer<framework::ui::IReadAccessor>& accessor) override
    {
        // A second accessor for the same role replaces the first.
        column->header[role] = accessor;
    }
    void SetDataAccessor(int role,
                         const QSharedPointer<framework::ui::IReadAccessor>& accessor) override
    {
        column->data[role] = accessor;
    }
    void SetWriteAccessor(int role,
                          const QSharedPointer<framework::ui::IWriteAccessor>& accessor) override
    {
        column->write[role] = accessor;
    }
    void SetItemDelegate(QAbstractItemDelegate* delegate) override { column->delegate = delegate; }
    // Hands out the shared column itself and not a copy, so accessors set afterwards appear in a
    // description already handed out.
    QSharedPointer<framework::ui::IColumnInfo> GetColumnInfo() override { return column; }

    QSharedPointer<Column> column = QSharedPointer<Column>::create();
};

// An engine with the global functions and a page whose scripts run with
// "ctl" the page, "context" the view model and "This" the object given.
class Harness
{
public:
    explicit Harness(bool withLocalizer = true) : page(withLocalizer)
    {
        // Drops what an earlier harness left in the shared list. It comes before the registration,
        // so messages from that are kept.
        messages.Clear();
        framework::scriptengine::RegisterScriptFunctions(engine);
    }
    QScriptValue Wrap(QObject* object)
    {
        // With QtOwnership the engine does not delete the object when the wrapper is collected.
        // That matters here, as the page and the view model are members and not heap objects.
        return engine.newQObject(object, QScriptEngine::QtOwnership);
    }
    // Evaluates `script` as a widget's "initscript" would run.
    QScriptValue Run(const QString& script, QObject* self = nullptr)
    {
        // Two nested scopes: the outer holds the names shared by a page, the inner the widget's
        // own. Being locals, they end inner first, after the evaluation.
        framework::scriptengine::ScopeScriptContext outer(engine);
        outer.SetProperty("context", Wrap(&viewModel));
        outer.SetProperty("ctl", Wrap(&page));
        framework::scriptengine::ScopeScriptContext inner(engine);
        inner.SetProperty("This", Wrap(self ? self : &page));
        // The object is given twice, as the variable "This" and as the real "this" of the script.
        // Without one of its own, the page stands in.
        inner.setThisObject(Wrap(self ? self : &page));
        return engine.evaluate(script, QString(), 1);
    }

    // The order of these members matters. The application guard comes first, since the page is a
    // widget, and the recorder precedes the engine, so messages are still caught while the later
    // members are built and destroyed.
    uitest::ApplicationGuard application;
    Messages messages;
    QScriptEngine engine;
    Page page;
    ViewModel viewModel;
};

} // namespace scripttest
