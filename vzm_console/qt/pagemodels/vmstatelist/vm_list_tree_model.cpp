/*
 * Turns a list of machine states into the rows a view shows, by sorting and filtering pointers
 * instead of moving rows. A new list, a new localizer, a new sort and a change of filter or mode
 * all go through ChangeLayout, which runs the specific change and then Relayout inside one layout
 * change. Relayout marks the active columns, sorts if the cached order is stale, and filters that
 * order into the shown rows, which data(), flags() and rowCount() read. The pointers aim into the
 * container's items, so they must be dropped before those items are replaced, and a change that
 * can affect the order must clear m_sortedValid.
 */
#include <qt/pagemodels/vmstatelist/vm_list_tree_model.h>

#include <framework/ui/base/qt_trace.h>
#include <qt/common/viewmodel/meta_object_support.h>

#include <pyx/contracts.h>

#include <QtCore/QDateTime>
#include <QtCore/QTimer>

#include <boost/make_shared.hpp>

#include <climits>
#include <stdexcept>

namespace ui {

namespace {

using framework::ui::ConnectChecked;
using framework::ui::GuardSlot;
using framework::ui::SetPropertyValue;
using vmlist_detail::VmListColumn;
using vmlist_detail::VmListItem;
using vmlist_detail::VmProtectionStateFilter;

// The role by which the framework's sorting proxy sorts.
constexpr int kSortRole = 39;
// The pause after the last keystroke before the filter text applies.
constexpr int kFilterStringDelayMs = 500;

// True when `pattern` holds none of the expressions' special characters: it
// then matches exactly where the search for its text without case finds it
// (the expression engine searches such a pattern that way), so one search
// is enough.
bool IsPlainText(const QString& pattern)
{
    // One special character is enough to need the expression engine: "web-01" is plain, while
    // "web.1" is not because of the dot. An empty pattern counts as plain.
    static const QString special = QStringLiteral("\\^$.|?*+()[]{}");
    for (const QChar c : pattern)
        if (special.contains(c))
            return false;
    return true;
}

} // namespace

VmListTreeModel::VmListTreeModel(VmProtectionStateFilter* filter, QObject* parent)
    : FlatListModelBase(nullptr, filter, parent),
      m_container(boost::make_shared<vmlist_detail::VmListItemContainer>()),
      m_columns(vmlist_detail::GetVmListColumns()), m_filter(CONTRACT_REQUIRE_NOT_NULL(filter)),
      m_FilterStringTimer(new QTimer(this)),
      m_filterRegExp(QString(), Qt::CaseInsensitive, QRegExp::RegExp)
{
    // Nobody else holds a filter that came without a parent.
    if (filter->parent() == nullptr)
        filter->setParent(this);
    m_FilterStringTimer->setSingleShot(true);
    ConnectChecked(m_FilterStringTimer, SIGNAL(timeout()), this, SLOT(OnDoFilterStringApplyed()));
    // A new filter text only restarts the timer, while the mode and protection type signals below
    // lead straight to a layout change.
    ConnectChecked(this, SIGNAL(FilterStringChanged()), this, SLOT(OnFilterStringChanged()));
    ConnectChecked(this, SIGNAL(LocalizerChanged()), this, SLOT(OnLocalizerChanged()));
    ConnectChecked(this, SIGNAL(IsExtendedModeChanged()), this, SLOT(UpdateLayout()));
    ConnectChecked(this, SIGNAL(ProtectionTypeChanged()), this, SLOT(UpdateLayout()));
    // Sets the active columns for the initial mode, so that they are right before the first layout
    // change.
    UpdateFilteredData();
}

VmListTreeModel::~VmListTreeModel() = default;

void VmListTreeModel::UpdateTree(const services::VmStateList& list)
{
    // Row numbers of the old list mean nothing in the new one, so indexes are matched by machine
    // id: a machine that moves from position 4 to 7 keeps its selection.
    ChangeLayout(MachineIdentity, [this, &list] {
        GuardSlot("VmListTreeModel::UpdateTree: ", [&] {
            UpdateLocalizer();
            BuildItems(list);
        });
    });
}

void VmListTreeModel::UpdateLayout()
{
    // There is no change of its own to make: Relayout alone picks up the new mode, filter or sort
    // settings.
    ChangeLayout(RowIdentity, [] {});
}

void VmListTreeModel::OnLocalizerChanged()
{
    ChangeLayout(RowIdentity, [this] {
        GuardSlot("VmListTreeModel::OnLocalizerChanged: ", [&] { UpdateLocalizer(); });
        // The texts that the sort may have compared are new.
        m_sortedValid = false;
    });
}

void VmListTreeModel::ChangeLayout(Identity identity, const std::function<void()>& change)
{
    // The change must run first, because Relayout reads what it alters: the items, the texts and
    // m_sortedValid.
    const auto relayout = [&] {
        change();
        Relayout();
    };
    if (identity == RowIdentity)
        FlatListModelBase::ChangeLayout<int>(
            "UpdateLayout: ",
            [this](int row, int& item) {
                // The row's position in the last list serves as identity; it holds across sorting
                // and filtering because neither rebuilds the items.
                item = m_visibleItems[row]->index;
                return true;
            },
            relayout);
    else
        FlatListModelBase::ChangeLayout<QString>(
            "UpdateLayout: ",
            [this](int row, QString& machine) {
                machine = m_visibleItems[row]->vmId;
                return true;
            },
            relayout);
}

void VmListTreeModel::UpdateLocalizer()
{
    const QSharedPointer<framework::QtLocalizer> localizer = GetLocalizer();
    // Without a localizer the container keeps the one it has.
    if (localizer)
        m_container->SetLocalizer(localizer);
}

void VmListTreeModel::BuildItems(const services::VmStateList& list)
{
    // The shown rows point into the rows that are replaced here.
    m_visibleItems.clear();
    m_sortedItems.clear();
    m_sortedValid = false;
    // Qt counts rows in int, so a longer list is refused before the cast below could overflow. The
    // throw comes ahead of SetItems, so the container still holds its earlier rows.
    if (list.size() > static_cast<uint32_t>(INT_MAX))
        throw std::length_error("VM list: more machines than a list model can show");
    const int count = static_cast<int>(list.size());
    // The clock is read once, so that all rows of a list are converted against the same moment.
    const uint32_t now = QDateTime::currentDateTimeUtc().toTime_t();
    vmlist_detail::RenewLocalTimeZone();
    QVector<VmListItem> rows(count);
    for (int i = 0; i < count; ++i) {
        VmListItem& row = rows[i];
        row.index = i;
        row.container = m_container.get();
        vmlist_detail::ToVmListItem(now, list[static_cast<uint32_t>(i)], row);
    }
    m_container->SetItems(rows);
}

void VmListTreeModel::Relayout()
{
    GuardSlot("UpdateLayout: ", [&] {
        UpdateFilteredData();
        ApplySort();
        ApplyFilter();
    });
}

void VmListTreeModel::UpdateFilteredData()
{
    // The protection type matters only in extended mode; otherwise the basic set applies, whatever
    // the type.
    if (m_IsExtendedMode && m_ProtectionType == ProtectionType::File)
        vmlist_detail::ApplyFileProtectionColumns(m_columns);
    else if (m_IsExtendedMode && m_ProtectionType == ProtectionType::Network)
        vmlist_detail::ApplyNetworkProtectionColumns(m_columns);
    else
        vmlist_detail::ApplyBasicColumns(m_columns);
}

void VmListTreeModel::ApplySort()
{
    // Typing in the filter or switching the mode leaves the order valid, so such a change costs
    // one filter pass and no sort.
    if (m_sortedValid)
        return;
    // Read through a const reference, so that the vector does not detach and the addresses taken
    // below stay those of the container's own items.
    const QVector<VmListItem>& items = m_container->items;
    QVector<const VmListItem*> sorted;
    sorted.reserve(items.size());
    for (const VmListItem& item : items)
        sorted.append(&item);
    // With a column outside the table, such as the initial -1, the pointers stay in list order.
    if (m_sortColumn >= 0 && m_sortColumn < static_cast<int>(m_columns.size())) {
        const VmListColumn& column = m_columns[static_cast<uint32_t>(m_sortColumn)];
        if (m_sortOrder == Qt::AscendingOrder)
            column.sortAscending(sorted);
        else
            column.sortDescending(sorted);
    }
    // The result is stored and marked valid only after the sort succeeds; if it throws, the flag
    // stays false and the next layout change sorts again.
    m_sortedItems.swap(sorted);
    m_sortedValid = true;
}

void VmListTreeModel::ApplyFilter()
{
    QVector<const VmListItem*> visible;
    // With no localizer texts, or once the filter object is destroyed, the result stays empty and
    // no row is shown.
    if (m_container->GetLocHelper() && m_filter) {
        const bool everyText = m_filterRegExp.pattern().isEmpty();
        // Matching records its state in the QRegExp, so the pass uses a copy.
        QRegExp pattern(m_filterRegExp);
        const bool plainOnly = IsPlainText(m_filterRegExp.pattern());
        visible.reserve(m_sortedItems.size());
        for (const VmListItem* row : qAsConst(m_sortedItems))
            if (m_filter->IsAccepted(*row) &&
                (everyText || MatchesFilterString(*row, pattern, plainOnly)))
                visible.append(row);
    }
    m_visibleItems.swap(visible);
}

bool VmListTreeModel::MatchesFilterString(const VmListItem& row, QRegExp& pattern,
                                          bool plainOnly) const
{
    const QString& text = pattern.pattern();
    bool searched = false;
    // One matching active column is enough. The literal search comes first: "a.b" finds "A.B" as
    // text, and "axb" only through the expression.
    for (const VmListColumn& column : m_columns) {
        if (!column.isActive)
            continue;
        searched = true;
        const QString cell = column.text(row);
        // An invalid expression matches as plain text only.
        if (cell.contains(text, Qt::CaseInsensitive) || (!plainOnly && pattern.indexIn(cell) != -1))
            return true;
    }
    // With no active column there is nothing to search, so the text rejects no row.
    return !searched;
}

const VmListItem* VmListTreeModel::Row(const QModelIndex& index) const
{
    // The row and column bounds protect the lookups here and in data() from an index that outlived
    // a change of the rows.
    if (!index.isValid() || index.model() != this || index.row() >= m_visibleItems.size() ||
        index.column() >= static_cast<int>(m_columns.size()))
        return nullptr;
    return m_visibleItems[index.row()];
}

QVector<int> VmListTreeModel::GetVisibleRowIndexes() const
{
    // Gives positions in the last list, in display order: if three machines are shown in reverse,
    // the result is 2, 1, 0.
    QVector<int> indexes;
    indexes.reserve(m_visibleItems.size());
    for (const VmListItem* row : m_visibleItems)
        indexes.append(row->index);
    return indexes;
}

VmProtectionStateFilter* VmListTreeModel::GetProtectionStateFilter() const
{
    return m_filter.data();
}

int VmListTreeModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat, so a row has no children.
    return parent.isValid() ? 0 : m_visibleItems.size();
}

int VmListTreeModel::columnCount(const QModelIndex&) const
{
    // Counts the whole table in every mode; the active marks do not change it.
    return static_cast<int>(m_columns.size());
}

QVariant VmListTreeModel::data(const QModelIndex& index, int role) const
{
    const VmListItem* row = Row(index);
    if (!row)
        return QVariant();
    return GuardSlot(
        "Error processing VmListTreeModel::data conversion: ", QVariant(), [&]() -> QVariant {
            const VmListColumn& column = m_columns[static_cast<uint32_t>(index.column())];
            switch (role) {
            case Qt::DisplayRole:
            case kSortRole:
                return column.text(*row);
            case Qt::DecorationRole:
                return column.decoration(*row);
            default:
                return QVariant();
            }
        });
}

Qt::ItemFlags VmListTreeModel::flags(const QModelIndex& index) const
{
    return Row(index) ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

void VmListTreeModel::sort(int column, Qt::SortOrder order)
{
    // Asking again for the current column and order does nothing, which also holds for column -1
    // ascending before the first sort.
    if (column == m_sortColumn && order == m_sortOrder)
        return;
    m_sortColumn = column;
    m_sortOrder = order;
    m_sortedValid = false;
    UpdateLayout();
}

void VmListTreeModel::OnVmProtectionStateFilterChanged()
{
    UpdateLayout();
}

void VmListTreeModel::OnDoFilterStringApplyed()
{
    // Text that was changed and restored within the pause ends up equal to the pattern in use, so
    // no layout change is made.
    if (m_filterRegExp.pattern() == m_FilterString)
        return;
    m_filterRegExp.setPattern(m_FilterString);
    UpdateLayout();
}

void VmListTreeModel::OnFilterStringChanged()
{
    // Each change starts the full pause again: changes at 0, 300 and 600 ms lead to one
    // application at about 1100 ms.
    m_FilterStringTimer->stop();
    m_FilterStringTimer->start(kFilterStringDelayMs);
}

QString VmListTreeModel::GetFilterString()
{
    // This is the text last set, which can be ahead of the applied pattern until the pause ends.
    return m_FilterString;
}

void VmListTreeModel::SetFilterString(QString value)
{
    SetPropertyValue(m_FilterString, value, [this] { emit FilterStringChanged(); });
}

bool VmListTreeModel::GetIsExtendedMode()
{
    return m_IsExtendedMode;
}

void VmListTreeModel::SetIsExtendedMode(bool value)
{
    SetPropertyValue(m_IsExtendedMode, value, [this] { emit IsExtendedModeChanged(); });
}

void VmListTreeModel::SetProtectionType(ProtectionType::Type value)
{
    SetPropertyValue(m_ProtectionType, value, [this] { emit ProtectionTypeChanged(); });
}

ProtectionType::Type VmListTreeModel::GetProtectionType()
{
    return m_ProtectionType;
}

IVmListTreeModel* MakeVmListTreeModel(VmProtectionStateFilter* filter, QObject* parent)
{
    return new VmListTreeModel(filter, parent);
}

} // namespace ui
