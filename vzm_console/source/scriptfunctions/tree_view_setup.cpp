/*
 * Connects a tree view to a tree model for page scripts, either through a sorting and filtering
 * proxy or directly. Both script functions run SetTreeModel, which checks its inputs, removes the
 * view's previous set-up, turns the script's column descriptions into column information for the
 * model, attaches the model and only then applies widths, delegates, sorting and visibility to the
 * view. What a run creates is noted in a TreeViewSetup record that lives as a child of the view,
 * and the next run on that view uses the record to undo it. The factories for column builders and
 * proxies are shared by all calls and can be replaced through SetTreeViewParts.
 */
#include "scriptfunctions/tree_view_setup.h"

#include "scriptfunctions/argument_helper.h"

#include <framework/localizer/qt_localizer.h>
#include <framework/ui/treemodel/icolumn_info.h>
#include <framework/ui/treemodel/tree_model_base.h>
#include <treemodel/accessors/script_accessors.h>
#include <treemodel/column_info.h>
#include <treemodel/columnpropertyupdater/column_property_updater.h>
#include <treemodel/columnpropertyupdater/item_delegates.h>
#include <treemodel/tree_proxy_model.h>

#include <QHeaderView>
#include <QPointer>
#include <QScriptContext>
#include <QScriptEngine>
#include <QScriptValueIterator>
#include <QShortcut>
#include <QSortFilterProxyModel>
#include <QTreeView>
#include <QtDebug>

namespace framework {
namespace scriptengine {

namespace treemodel {

namespace {

// The views' own column description behind the set-up's builder.
class ColumnBuilder final : public IColumnBuilder
{
public:
    void SetHeaderAccessor(int role, const QSharedPointer<ui::IReadAccessor>& accessor) override
    {
        // The builder interface takes the role first, the construct takes the accessor first; the
        // setters here swap the two.
        m_construct->SetHeaderAccessor(accessor, role);
    }
    void SetDataAccessor(int role, const QSharedPointer<ui::IReadAccessor>& accessor) override
    {
        m_construct->SetDataAccessor(accessor, role);
    }
    void SetWriteAccessor(int role, const QSharedPointer<ui::IWriteAccessor>& accessor) override
    {
        m_construct->SetWriteAccessor(accessor, role);
    }
    void SetItemDelegate(QAbstractItemDelegate* delegate) override
    {
        m_construct->SetItemDelegate(delegate);
    }
    QSharedPointer<ui::IColumnInfo> GetColumnInfo() override
    {
        return m_construct->GetColumnInfo();
    }

private:
    // One construct for the builder's whole life, so a builder describes a single column. Using it
    // for a second column would mix the accessors of both.
    const QSharedPointer<ui::IColumnInfoConstruct> m_construct = ui::ColumnInfoConstruct::Create();
};

// The views' column description and proxy model, until a test installs
// parts of its own.
TreeViewParts DefaultParts()
{
    TreeViewParts parts;
    parts.createColumnBuilder = [] { return QSharedPointer<IColumnBuilder>(new ColumnBuilder); };
    parts.createProxyModel = [](const QSharedPointer<QtLocalizer>& localizer, QObject* parent) {
        return static_cast<QSortFilterProxyModel*>(new ui::TreeProxyModel(localizer, parent));
    };
    return parts;
}

// Built on first use and then shared by every set-up in the process, so a replacement affects all
// later calls.
TreeViewParts& Parts()
{
    static TreeViewParts parts = DefaultParts();
    return parts;
}

} // namespace

void SetTreeViewParts(const TreeViewParts& parts)
{
    // Replaces both factories together. An empty TreeViewParts does not bring the defaults back:
    // it leaves nothing to call, and set-ups then stop with "no column description".
    Parts() = parts;
}

} // namespace treemodel

namespace {

using treemodel::IColumnBuilder;

// ParseColumn stores the sort accessor under this role and the proxy sorts by it, so the two uses
// must stay the same.
constexpr int kSortRole = 39;
// The object name by which a later call finds the record among the view's children.
const char kSetupName[] = "treeview_setup_";
// The column's name is appended to form the view property that holds its updater: `size` gives
// treeview_column_props_size.
const char kColumnPropsPrefix[] = "treeview_column_props_";

// Everything one set-up of a view made, so that a second set-up of the
// same view removes it: its connections, proxy, updaters, shortcuts,
// delegates and the view properties that named them. When the view itself
// goes, Qt's ownership ends all of that; the record then does nothing, so
// that the delegates the model owns stay with the model.
class TreeViewSetup : public QObject
{
public:
    explicit TreeViewSetup(QTreeView* view) : QObject(view)
    {
        setObjectName(QLatin1String(kSetupName));
    }

    // Undoes the set-up of `view`, whose child this record is.
    void Dismantle(QTreeView& view)
    {
        // Connections go first, so that no signal reaches a slot while the objects are being
        // deleted. Some link objects that survive the set-up, such as the model and the view, and
        // would otherwise stay active.
        for (const QMetaObject::Connection& connection : connections)
            QObject::disconnect(connection);
        // Deleting one entry can delete a later one: the proxy is the parent of the standard
        // delegates listed after it. Their QPointers are null by then, and deleting null does
        // nothing.
        for (const QPointer<QObject>& object : owned)
            delete object.data();
        // Setting an invalid QVariant removes a dynamic property, so scripts no longer see names
        // from the old columns.
        for (const QByteArray& name : viewProperties)
            view.setProperty(name.constData(), QVariant());
        connections.clear();
        owned.clear();
        viewProperties.clear();
    }

    QList<QMetaObject::Connection> connections;
    // QPointers, because the entries also have Qt parents that may delete them before Dismantle
    // runs.
    QList<QPointer<QObject>> owned;
    QList<QByteArray> viewProperties;
};

// Holds what the view needs from a column until the model is attached. The builder is shared, so
// copying a record into the list does not copy the description.
struct ColumnRecord
{
    QString name;
    QSharedPointer<IColumnBuilder> builder;
    bool visible = true;
    // Zero means no width was given and leaves the view's own, so a script's `width: 0` has no
    // effect.
    int width = 0;
    // The script's text as written; SetTreeModel looks only at how it begins.
    QString sort;
};

// `made` collects the delegates the description makes (children of the
// model), for the set-up that replaces this one.
void ParseColumn(const QScriptValue& value, ColumnRecord& record, QtLocalizer* localizer,
                 ui::TreeModelBase* model, QList<QPointer<QObject>>& made)
{
    using treemodel::CreatePropertyReadAccessor;
    // The caller must have set the builder; it is used without a check.
    IColumnBuilder& builder = *record.builder;
    if (auto header = CreatePropertyReadAccessor(value, QStringLiteral("header")))
        builder.SetHeaderAccessor(Qt::DisplayRole, header);
    const QSharedPointer<ui::IReadAccessor> text =
        CreatePropertyReadAccessor(value, QStringLiteral("text"));
    // Editing depends on `text`: without it, `editable` and `edit_delegate` are not even read.
    if (text) {
        builder.SetDataAccessor(Qt::DisplayRole, text);
        const QScriptValue editable = value.property(QStringLiteral("editable"));
        // A function is accepted without being called here and becomes the accessor for role 37.
        // Any other value must convert to true.
        if (editable.isValid() && (editable.isFunction() || editable.toBool())) {
            if (auto accessor = treemodel::CreateReadAccessor(editable))
                builder.SetDataAccessor(37, accessor);
            if (auto writer =
                    treemodel::CreatePropertyWriteAccessor(value, QStringLiteral("text"))) {
                // The editor reads through the same accessor as the display, but the edit role is
                // set only when `text` also yields a writer.
                builder.SetDataAccessor(Qt::EditRole, text);
                builder.SetWriteAccessor(Qt::EditRole, writer);
            }
            const QScriptValue delegate = value.property(QStringLiteral("edit_delegate"));
            if (delegate.isValid())
                if (QAbstractItemDelegate* delegateMade =
                        treemodel::CreateItemDelegate(delegate, localizer, model)) {
                    // Recorded at once because the delegate's parent is the model, which outlives
                    // a set-up. Without this entry, repeated calls would pile up delegates on it.
                    made.append(delegateMade);
                    builder.SetItemDelegate(delegateMade);
                }
        }
    }
    // These keys need only a read accessor. A key that yields no accessor leaves its role unset.
    const struct
    {
        const char* key;
        int role;
    } plain[] = {{"decoration", Qt::DecorationRole},
                 {"text_color", Qt::ForegroundRole},
                 {"background_color", Qt::BackgroundRole},
                 {"checkable", 38},
                 {"localizable", 34},
                 {"error_status", 36},
                 {"filter_enabled", 42}};
    for (const auto& entry : plain)
        if (auto accessor = CreatePropertyReadAccessor(value, QString::fromLatin1(entry.key)))
            builder.SetDataAccessor(entry.role, accessor);
    const QString checkstate = QStringLiteral("checkstate");
    if (auto accessor = CreatePropertyReadAccessor(value, checkstate))
        builder.SetDataAccessor(Qt::CheckStateRole, accessor);
    // A check box can be writable without `editable`, since its writer is stored under the
    // check-state role.
    if (auto writer = treemodel::CreatePropertyWriteAccessor(value, checkstate))
        builder.SetWriteAccessor(Qt::CheckStateRole, writer);
    // Falls back to the shown text. A numeric column needs `sort_data`, since as text "10" sorts
    // before "8".
    if (auto sortData = CreatePropertyReadAccessor(value, QStringLiteral("sort_data")))
        builder.SetDataAccessor(kSortRole, sortData);
    else if (text)
        builder.SetDataAccessor(kSortRole, text);

    const QScriptValue width = value.property(QStringLiteral("width"));
    if (width.isValid())
        record.width = width.toInt32();
    const QScriptValue visible = value.property(QStringLiteral("visible"));
    if (visible.isValid())
        record.visible = visible.toBool();
    const QScriptValue sort = value.property(QStringLiteral("sort"));
    if (sort.isValid())
        record.sort = sort.toString();
}

bool IsDescription(const QScriptValue& value)
{
    // Undefined, null, numbers and strings fail here, and the caller then treats the description
    // as absent.
    return value.isArray() || value.isObject();
}

// Each refusal logs a critical message and returns an empty value. All of them come before the old
// set-up is touched, so a failed call leaves an earlier one working.
QScriptValue SetTreeModel(QScriptContext* context, bool simple)
{
    const char* const function = simple ? "ScriptSetTreeModelSimple" : "ScriptSetTreeModel";
    auto message = [function](const char* text) {
        return QStringLiteral("ScriptEngine: ") + QLatin1String(function) + QStringLiteral(": ") +
               QLatin1String(text);
    };
    if (context->argumentCount() == 0) {
        qCritical().noquote() << message("wrong argument count");
        return QScriptValue();
    }
    // An argument that is no QObject, such as 5, gives null here, and so does a QObject of another
    // class. One check below covers both.
    auto* model = qobject_cast<ui::TreeModelBase*>(context->argument(0).toQObject());
    // The view is not an argument: it is whatever `This` refers to in the calling script.
    auto* view = qobject_cast<QTreeView*>(
        utils::FindScriptProperty(context, QStringLiteral("This")).toQObject());
    if (!model || !view) {
        qCritical().noquote() << message("wrong arguments");
        return QScriptValue();
    }
    const treemodel::TreeViewParts& parts = treemodel::Parts();
    // The direct variant creates no proxy, so it needs only the column builder.
    if (!parts.createColumnBuilder || (!simple && !parts.createProxyModel)) {
        qCritical().noquote() << message("no column description");
        return QScriptValue();
    }
    // A lambda because the variants run it at different points: "setmodel" before the localizer is
    // looked up, "setmodel_simple" after the model has received its own.
    auto headerStep = [&]() {
        if (QHeaderView* header = view->header()) {
            qDebug().noquote() << message("update header");
            header->setTextElideMode(Qt::ElideRight);
        } else {
            qDebug().noquote() << message("no header");
        }
    };
    if (!simple)
        headerStep();
    QtLocalizer* localizer = utils::FindLocalizer(context);
    if (!localizer) {
        qCritical().noquote() << message("no localizer");
        return QScriptValue();
    }
    if (simple) {
        // With no proxy to hold it, the new Qt localizer goes to the model.
        model->SetLocalizer(QtLocalizer::Create(localizer));
        headerStep();
    }

    // A second set-up of the view replaces the first.
    if (TreeViewSetup* previous = view->findChild<TreeViewSetup*>(QLatin1String(kSetupName),
                                                                  Qt::FindDirectChildrenOnly)) {
        // Deleted at once, because the new record below has the same name and parent, and a later
        // search must find only that one.
        previous->Dismantle(*view);
        delete previous;
        // Detached while its columns are rebuilt: attaching the same model
        // again would not make the view read them.
        view->setModel(nullptr);
    }
    // Columns are appended further down, so old ones must go first: three columns followed by a
    // call with two would otherwise leave five.
    model->ClearColumnInfo();
    auto* setup = new TreeViewSetup(view);

    QList<ColumnRecord> columns;
    ColumnRecord allColumns;
    // Created even when the script gives no `all_columns`, so SetColumnInfo below has an object to
    // take.
    allColumns.builder = parts.createColumnBuilder();
    if (context->argumentCount() > 1 && IsDescription(context->argument(1))) {
        const QScriptValue description = context->argument(1);
        const QScriptValue columnsValue = description.property(QStringLiteral("columns"));
        if (IsDescription(columnsValue)) {
            const bool isArray = columnsValue.isArray();
            // Columns are numbered in the order the iterator yields them; that position is the
            // index used for the view below.
            QScriptValueIterator it(columnsValue);
            while (it.hasNext()) {
                it.next();
                // An array's elements only: its "length" is no column.
                if (isArray && it.name() == QLatin1String("length"))
                    continue;
                ColumnRecord record;
                record.name = it.name();
                record.builder = parts.createColumnBuilder();
                ParseColumn(it.value(), record, localizer, model, setup->owned);
                columns.append(record);
            }
        }
        const QScriptValue all = description.property(QStringLiteral("all_columns"));
        if (IsDescription(all))
            ParseColumn(all, allColumns, localizer, model, setup->owned);
    }
    // The column information must be complete before the view is attached, since the view reads
    // its columns at that point.
    model->SetColumnInfo(allColumns.builder->GetColumnInfo());
    for (const ColumnRecord& record : columns)
        model->AddColumnInfo(record.builder->GetColumnInfo());

    QAbstractItemModel* viewModel = model;
    if (!simple) {
        QSortFilterProxyModel* proxy = parts.createProxyModel(QtLocalizer::Create(localizer), view);
        setup->owned.append(proxy);
        proxy->setSourceModel(model);
        // Clears the sort column before attaching, so that an earlier choice is not carried over.
        // A column's own `sort` is applied later.
        view->sortByColumn(-1, Qt::AscendingOrder);
        view->setModel(proxy);
        // Must follow setModel, which gives the view a new selection model; taken earlier, the
        // model would hold the old one.
        model->SetSelectionModel(view->selectionModel());
        proxy->setDynamicSortFilter(true);
        proxy->setSortRole(kSortRole);
        proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
        // -1 makes the filter look at all columns instead of one.
        proxy->setFilterKeyColumn(-1);
        view->setProperty("sortedModel", QVariant::fromValue<QObject*>(proxy));
        setup->viewProperties.append("sortedModel");
        view->setProperty("model", QVariant::fromValue<QObject*>(model));
        // Lets the model ask for a new sort and filter pass when its data changes in a way the
        // proxy cannot notice.
        setup->connections.append(
            QObject::connect(model, SIGNAL(InvalidateDataSignal()), proxy, SLOT(invalidate())));
        viewModel = proxy;
    } else {
        view->sortByColumn(-1, Qt::AscendingOrder);
        view->setModel(model);
        model->SetSelectionModel(view->selectionModel());
        view->setProperty("model", QVariant::fromValue<QObject*>(model));
    }
    setup->viewProperties.append("model");

    // Columns were added to the model in this order, so position i is also the column number.
    for (int i = 0; i < columns.size(); ++i) {
        const ColumnRecord& record = columns[i];
        if (record.width != 0)
            view->setColumnWidth(i, record.width);
        QAbstractItemDelegate* delegate = model->GetColumnDelegate(i);
        if (!delegate) {
            // The parent is the attached model: the proxy, or the model itself when there is none.
            // In the second case only the record removes the delegate before the model goes.
            delegate = new treemodel::StandartItemDelegate(viewModel);
            setup->owned.append(delegate);
        }
        view->setItemDelegateForColumn(i, delegate);
        // Only the beginning counts, in any case: "DESCENDING" matches, while "asc" is shorter
        // than "ascend" and sorts nothing. If several columns ask for sorting, the last one wins.
        if (record.sort.startsWith(QLatin1String("descend"), Qt::CaseInsensitive))
            view->sortByColumn(i, Qt::DescendingOrder);
        else if (record.sort.startsWith(QLatin1String("ascend"), Qt::CaseInsensitive))
            view->sortByColumn(i, Qt::AscendingOrder);
        auto* updater = new treemodel::ColumnPropertyUpdater(view, i, view);
        setup->owned.append(updater);
        // For an array the name is the element's index, as in treeview_column_props_1.
        const QByteArray property = kColumnPropsPrefix + record.name.toUtf8();
        view->setProperty(property.constData(), QVariant::fromValue<QObject*>(updater));
        setup->viewProperties.append(property);
        updater->SetIsVisible(record.visible);
    }

    auto* deleteShortcut = new QShortcut(QKeySequence::Delete, view);
    // Limits the key to focus in the view or its children, so Delete in another field of the
    // window does not reach this model.
    deleteShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    setup->owned.append(deleteShortcut);
    setup->connections.append(
        QObject::connect(deleteShortcut, SIGNAL(activated()), model, SIGNAL(DeleteRequest())));
    auto* insertShortcut = new QShortcut(QKeySequence(Qt::Key_Insert), view);
    insertShortcut->setContext(Qt::WidgetWithChildrenShortcut);
    setup->owned.append(insertShortcut);
    setup->connections.append(
        QObject::connect(insertShortcut, SIGNAL(activated()), model, SIGNAL(InsertRequest())));

    // A delegate supplied by the model replaces the view's; otherwise the view keeps its own, and
    // that one is listened to.
    QAbstractItemDelegate* itemDelegate = model->GetItemDelegate();
    if (itemDelegate)
        view->setItemDelegate(itemDelegate);
    else
        itemDelegate = view->itemDelegate();
    // Holds each delegate once. One that serves several columns would otherwise be connected
    // repeatedly, and a single closed editor would be reported several times.
    QList<QAbstractItemDelegate*> delegates;
    if (itemDelegate)
        delegates.append(itemDelegate);
    const int columnCount = model->columnCount(QModelIndex());
    for (int i = 0; i < columnCount; ++i)
        if (QAbstractItemDelegate* delegate = view->itemDelegateForColumn(i))
            if (!delegates.contains(delegate))
                delegates.append(delegate);
    // Queued, so the model hears of a closed editor only after the view has finished its own
    // handling of the signal.
    for (QAbstractItemDelegate* delegate : delegates)
        setup->connections.append(QObject::connect(
            delegate, SIGNAL(closeEditor(QWidget*, QAbstractItemDelegate::EndEditHint)), model,
            SLOT(OnEditFinished(QWidget*, QAbstractItemDelegate::EndEditHint)),
            Qt::QueuedConnection));
    model->SetEditorView(view);

    // The index is passed on unchanged, so it must belong to the model the view shows: after
    // "setmodel" that is the proxy, not the source model.
    setup->connections.append(QObject::connect(model, SIGNAL(OnSetCurrentIndex(QModelIndex)), view,
                                               SLOT(setCurrentIndex(QModelIndex))));
    setup->connections.append(
        QObject::connect(model, SIGNAL(OnEditRequest(QModelIndex)), view, SLOT(edit(QModelIndex))));
    view->updateGeometry();
    return QScriptValue();
}

} // namespace

QScriptValue ScriptSetTreeModel(QScriptContext* context, QScriptEngine*)
{
    // The result is empty on success and on failure alike, so a script cannot tell them apart; the
    // log can.
    return SetTreeModel(context, false);
}

QScriptValue ScriptSetTreeModelSimple(QScriptContext* context, QScriptEngine*)
{
    return SetTreeModel(context, true);
}

} // namespace scriptengine
} // namespace framework
