// The item model behind every list and tree of the pages: a tree of data
// objects (one QObject per row, built from the "children" properties of the
// root data object), columns described by IColumnInfo, and the page-level
// state of a list: read-only flag, selection, current index, block moves,
// removal of the selection, the editing of a new row and the six enable
// states of the list's buttons. GUI thread only.
//
// The order of signals, slots and properties is a contract.
#pragma once

#include "framework/ui/base/filter_action_base.h"
#include "framework/ui/base/itree_model.h"
#include "framework/ui/treemodel/icolumn_info.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QItemSelectionModel>
#include <QPointer>
#include <QSharedPointer>

#include <memory>

class QAbstractItemView;
class QAbstractProxyModel;

namespace framework {

class QtLocalizer;

namespace ui {

class TreeItem;

class TreeModelBase : public QAbstractItemModel, public ITreeModel
{
    Q_OBJECT
    Q_PROPERTY(QObject* SelectionModel READ GetSelectionModel WRITE SetSelectionModel NOTIFY
                   SelectionModelChanged)
    Q_PROPERTY(QObject* Filter READ GetFilter CONSTANT)
    Q_PROPERTY(bool IsReadOnly READ GetIsReadOnly WRITE SetIsReadOnly NOTIFY IsReadOnlyChanged)
    Q_PROPERTY(
        bool IsAddEnabled READ GetIsAddEnabled WRITE SetIsAddEnabled NOTIFY EnableStateChanged)
    Q_PROPERTY(
        bool IsEditEnabled READ GetIsEditEnabled WRITE SetIsEditEnabled NOTIFY EnableStateChanged)
    Q_PROPERTY(
        bool IsViewEnabled READ GetIsViewEnabled WRITE SetIsViewEnabled NOTIFY EnableStateChanged)
    Q_PROPERTY(bool IsRemoveEnabled READ GetIsRemoveEnabled WRITE SetIsRemoveEnabled NOTIFY
                   EnableStateChanged)
    Q_PROPERTY(bool IsMoveItemUpEnabled READ GetIsMoveItemUpEnabled WRITE SetIsMoveItemUpEnabled
                   NOTIFY EnableStateChanged)
    Q_PROPERTY(bool IsMoveItemDownEnabled READ GetIsMoveItemDownEnabled WRITE
                   SetIsMoveItemDownEnabled NOTIFY EnableStateChanged)
    Q_PROPERTY(qint32 RowCount READ GetRowCount NOTIFY EnableStateChanged)

public:
    // A selected block: its lowest row and the number of consecutive rows
    // under the same parent.
    struct SelectionRange
    {
        QModelIndex first;
        int count;
    };
    using SelectionRanges = QList<SelectionRange>;

    // A null `rootData` gets a plain QObject child of the model.
    TreeModelBase(QObject* rootData = nullptr, FilterActionBase* filter = nullptr,
                  QObject* parent = nullptr);
    ~TreeModelBase() override;

    QAbstractItemModel* GetItemModel() override { return this; }
    TreeModelBase* GetTreeModel() override { return this; }

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    bool insertRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool insertColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int row, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    // The default column info's delegate when one is set (may be null);
    // otherwise a new DefaultItemDelgate owned by the model, on every call.
    virtual QAbstractItemDelegate* GetItemDelegate();
    // The delegate of the column's description; null outside the columns.
    virtual QAbstractItemDelegate* GetColumnDelegate(int column);
    // The edit text of a new row is acceptable (roles 40 and 41).
    virtual bool IsItemValid(const QModelIndex& index);

    // Replaces the whole tree under a model reset; null does nothing.
    // Data objects that the new tree holds again are kept.
    void SetRootData(QObject* rootData) override;
    void InitTree(TreeItem* item, QObject* data);
    void ReinitTree(QObject* data);
    QObject* GetData(const QModelIndex& index) const override;
    QModelIndex AppendData(QObject* data, const QModelIndex& parent = QModelIndex()) override;
    QModelIndex InsertData(QObject* data, int row,
                           const QModelIndex& parent = QModelIndex()) override;
    void ReplaceData(const QModelIndex& index, QObject* data) override;
    void ResetModel() override;
    void BuildInReset(const std::function<void()>& build) override;
    void AddColumnInfo(const QSharedPointer<IColumnInfo>& columnInfo);
    // Empties the per-column list, for a set-up that replaces an earlier one.
    void ClearColumnInfo();
    void SetColumnInfo(const QSharedPointer<IColumnInfo>& columnInfo);
    void SetLocalizer(const QSharedPointer<QtLocalizer>& localizer);
    QSharedPointer<QtLocalizer> GetLocalizer() const;
    QVariant GetColumnData(const QModelIndex& index, int role) const;
    // Writes through the column's description as setData does, without the
    // dataChanged that setData emits: for a model that changes many rows at
    // once and announces them together. True when the column took it.
    bool SetColumnData(const QModelIndex& index, const QVariant& value, int role);
    // Counts the changes of the column descriptions, which the form's
    // script makes without a model signal: a model that keeps what its
    // columns answered knows when to read them again.
    quint64 GetColumnsVersion() const { return m_columnsVersion; }
    void DisposeTreeData(TreeItem* item);
    Qt::ItemFlags FilterFlags(Qt::ItemFlags flags) const;
    static QModelIndexList CollectIndexes(const QAbstractItemModel* model,
                                          const QModelIndex& parent, bool recursive);
    static void MapIndexesToSource(const QAbstractProxyModel* proxy, QModelIndexList& indexes);

    // Selection, current index, moving and editing.
    // One index of this model per selected row, in the selection model's
    // order; computed once per selection change.
    QModelIndexList GetSelectedIndexes() const override;
    // Highest first; throws std::runtime_error for rows of different parents.
    SelectionRanges GetSelectedRanges() const;
    QModelIndex GetCurrentIndex() const override;
    bool SetCurrentIndex(const QModelIndex& index) override;
    QModelIndex MapToSelectionModel(const QModelIndex& index) const;
    bool MoveRows(const QModelIndex& first, int count, int linesCount);
    // Removes the selected rows, bottom up; throws the range error of a
    // selection over several parents.
    void RemoveSelectedRows() override;
    bool EditNewItem(QObject* data) override;
    bool EditCurrentItem() override;
    void EditItem(const QModelIndex& index);
    bool RequestEdit(const QModelIndex& index);
    void BeginEdit(const QModelIndex& index, const QModelIndex& previousCurrent);
    void CancelNewItem();
    void FinishEdit();
    // The view whose editors edit this model's rows (the view's set-up names
    // it). The end of an edit is told queued, so that the close of one
    // editor can arrive after the next new row's editor opened (a Return and
    // the next Add handled in one burst): a close that arrives while the
    // view still has an editor open on the row being edited is that earlier
    // editor's and leaves the edit alone.
    void SetEditorView(QAbstractItemView* view);

signals:
    void SelectionModelChanged();
    void SelectionChanged();
    void DataIsChanged();
    void OnSetCurrentIndex(const QModelIndex& index);
    void OnEditRequest(const QModelIndex& index);
    void IsReadOnlyChanged();
    void DeleteRequest();
    void InsertRequest();
    void RawInsertedSignal(const QModelIndex& index);
    void RawChangedSignal(const QModelIndex& index);
    void EnableStateChanged();
    void InvalidateDataSignal();
    void LocalizerChanged();

public slots:
    QItemSelectionModel* GetSelectionModel();
    void SetSelectionModel(QObject* selectionModel);
    bool MoveCurrentIndex(int linesCount);
    bool MoveSelected(int linesCount);
    FilterActionBase* GetFilter();
    bool GetIsReadOnly() override;
    void SetIsReadOnly(bool value) override;
    bool GetIsAddEnabled() override;
    void SetIsAddEnabled(bool value) override;
    bool GetIsEditEnabled() override;
    void SetIsEditEnabled(bool value) override;
    bool GetIsViewEnabled() override;
    void SetIsViewEnabled(bool value) override;
    bool GetIsRemoveEnabled() override;
    void SetIsRemoveEnabled(bool value) override;
    bool GetIsMoveItemUpEnabled();
    void SetIsMoveItemUpEnabled(bool value);
    bool GetIsMoveItemDownEnabled();
    void SetIsMoveItemDownEnabled(bool value);
    qint32 GetRowCount();
    void InvalidateData();

protected slots:
    void OnEditFinished(QWidget*, QAbstractItemDelegate::EndEditHint hint);
    void OnTreeDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight);
    void OnRowsInserted(const QModelIndex& parent, int start, int end);

private:
    struct SelectionCache;

    TreeItem* ItemFor(const QModelIndex& index) const;
    bool IsEditing() const;
    // The editor view has an editor open on the row being edited.
    bool EditorOpen() const;
    bool ReadOnly() const;
    void SetFlag(bool& flag, bool value);
    const SelectionCache& Selection() const;
    void InvalidateSelection();
    void ConnectInvalidation(QAbstractItemModel* model);
    // The ranges for the enable getters: false (traced once per selection)
    // for a selection over several parents.
    bool RangesForEnableState(SelectionRanges& ranges);
    bool MoveDown(const QModelIndex& first, int count, int lines);
    bool MoveUp(const QModelIndex& first, int count, int lines);
    void TraceInvalidArguments(const QModelIndex& topLeft, const QModelIndex& bottomRight) const;

    bool m_isReadOnly = false;
    // Inside BuildInReset: row changes go unannounced.
    bool m_buildingInReset = false;
    std::unique_ptr<TreeItem> m_root;
    QPointer<QItemSelectionModel> m_selectionModel;
    QPointer<FilterActionBase> m_filter;
    QList<QSharedPointer<IColumnInfo>> m_columns;
    QSharedPointer<IColumnInfo> m_defaultColumnInfo;
    quint64 m_columnsVersion = 0;
    QPersistentModelIndex m_editIndex;
    QPersistentModelIndex m_previousCurrentIndex;
    QPointer<QAbstractItemView> m_editorView;
    bool m_isAddEnabled = true;
    bool m_isEditEnabled = true;
    bool m_isViewEnabled = true;
    bool m_isRemoveEnabled = true;
    bool m_isMoveItemUpEnabled = true;
    bool m_isMoveItemDownEnabled = true;
    QSharedPointer<QtLocalizer> m_localizer;
    mutable std::unique_ptr<SelectionCache> m_selection;
    // The decoration images read so far, by name.
    mutable QHash<QString, QIcon> m_icons;
};

// The factory of CreateTreeModel: a new TreeModelBase with a plain root
// object and no filter, owned by `parent`. The page models' ui::PageModels
// installs it.
ITreeModel* MakeTreeModel(QObject* parent);

} // namespace ui
} // namespace framework
