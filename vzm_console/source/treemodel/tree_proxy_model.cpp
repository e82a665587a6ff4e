/*
 * Stands between a source model and a view: it localizes the texts the view asks for, decides
 * which rows pass the filter and orders them. Qt calls filterAcceptsRow, which asks the model's
 * filter object first and then searches cell texts down the tree, and lessThan, which takes its
 * keys from a table that sort() sets up. Search and text sorting both go through GetSearchText, so
 * they see localized text rather than keys. The hidden columns a search skips are refreshed by a
 * queued call behind the filtering pass.
 */
#include "treemodel/tree_proxy_model.h"

#include <framework/localizer/qt_localizer.h>
#include <framework/ui/base/filter_action_base.h>
#include <framework/ui/base/natural_compare.h>
#include <pyx/contracts.h>

#include <QHeaderView>
#include <QTableView>
#include <QTreeView>
#include <QVariantMap>

#include <unordered_map>

namespace framework {
namespace ui {
namespace {

// The source model answers these roles, so the numbers must match its own. 33 gives a QObject for
// the localizer, 34 marks the display text as a key, 35 withholds a cell's text from display and
// search, 36 is localized like a tool tip, and 42 set to false keeps a cell out of the search.
constexpr int kDataObjectRole = 33;
constexpr int kLocalizableRole = 34;
constexpr int kHiddenTextRole = 35;
constexpr int kErrorStatusRole = 36;
constexpr int kFilterEnabledRole = 42;

bool IsSet(const QVariant& value)
{
    return value.isValid() && value.toBool();
}

// Each type listed here needs its case in NativelyLess, whose default branch reads both values as
// QDateTime.
bool IsNativelyOrdered(int type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::QChar:
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return true;
    default:
        return false;
    }
}

// Qt's own order of two values of one natively ordered type.
bool NativelyLess(const QVariant& left, const QVariant& right)
{
    switch (left.userType()) {
    case QMetaType::Int:
        return left.toInt() < right.toInt();
    case QMetaType::UInt:
        return left.toUInt() < right.toUInt();
    case QMetaType::LongLong:
        return left.toLongLong() < right.toLongLong();
    case QMetaType::ULongLong:
        return left.toULongLong() < right.toULongLong();
    case QMetaType::Double:
        return left.toDouble() < right.toDouble();
    case QMetaType::QChar:
        return left.toChar() < right.toChar();
    case QMetaType::QDate:
        return left.toDate() < right.toDate();
    case QMetaType::QTime:
        return left.toTime() < right.toTime();
    default:
        return left.toDateTime() < right.toDateTime();
    }
}

QHeaderView* ColumnHeader(QObject* view)
{
    if (auto* tree = qobject_cast<QTreeView*>(view))
        return tree->header();
    if (auto* table = qobject_cast<QTableView*>(view))
        return table->horizontalHeader();
    return nullptr;
}

} // namespace

// The filter pattern of one filtering pass. QRegExp keeps the state of its
// last match, so each pass works on a copy of its own.
struct TreeProxyModel::Pattern
{
    QRegExp expression;
    bool valid;
    QString literal;

    // A pattern that is no valid expression is searched as plain text: "(" does not compile as a
    // QRegExp, so it finds the texts that contain that bracket. This fallback ignores case
    // whatever the expression's own setting.
    bool Matches(const QString& text)
    {
        if (valid)
            return expression.indexIn(text) >= 0;
        return text.contains(literal, Qt::CaseInsensitive);
    }
};

// A row's sort-role value and, once a comparison needed it, its search text.
struct TreeProxyModel::SortKey
{
    QVariant value;
    bool textMade = false;
    QString text;
};

struct TreeProxyModel::SortKeys
{
    struct IndexHash
    {
        size_t operator()(const QModelIndex& index) const noexcept { return qHash(index); }
    };
    // A node-based map: a key stays where it is while others are added.
    std::unordered_map<QModelIndex, SortKey, IndexHash> rows;
};

TreeProxyModel::TreeProxyModel(const QSharedPointer<QtLocalizer>& localizer, QObject* parent)
    : QSortFilterProxyModel(parent)
{
    m_localizer = CONTRACT_REQUIRE_NOT_NULL(localizer);
    setSortCaseSensitivity(Qt::CaseInsensitive);
    // A sort's keys hold while it orders the rows. Its layout change ends
    // that: what the receivers do then, a change of a row's data among it,
    // is compared afresh. Connected first, so that this runs before them.
    connect(this, &QAbstractItemModel::layoutChanged, this, [this] { m_sortKeys = nullptr; });
}

TreeProxyModel::~TreeProxyModel() = default;

void TreeProxyModel::setSourceModel(QAbstractItemModel* model)
{
    // The hidden columns read belong to the columns of the old model.
    m_hiddenColumns.clear();
    QSortFilterProxyModel::setSourceModel(model);
    ConnectFilter(model);
}

void TreeProxyModel::ConnectFilter(QAbstractItemModel* model)
{
    // Cut first, or the filter of a former model would go on invalidating this proxy. A filter
    // destroyed meanwhile reads as null through the QPointer, and Qt has dropped its connection by
    // then.
    if (m_filter) {
        disconnect(m_filter.data(), SIGNAL(invalidate()), this, SLOT(invalidate()));
        m_filter.clear();
    }
    if (model == nullptr)
        return;
    auto* filter = qobject_cast<FilterActionBase*>(model->property("Filter").value<QObject*>());
    if (filter == nullptr)
        return;
    connect(filter, SIGNAL(invalidate()), this, SLOT(invalidate()));
    m_filter = filter;
}

QVariant TreeProxyModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || sourceModel() == nullptr)
        return QVariant();
    if (role == Qt::DisplayRole) {
        if (IsSet(QSortFilterProxyModel::data(index, kHiddenTextRole)))
            return QVariant();
        if (IsSet(QSortFilterProxyModel::data(index, kLocalizableRole)))
            return GetLocalizedText(index, Qt::DisplayRole);
        return QSortFilterProxyModel::data(index, Qt::DisplayRole);
    }
    if (role == kErrorStatusRole || role == Qt::ToolTipRole)
        return GetLocalizedText(index, role);
    return QSortFilterProxyModel::data(index, role);
}

QString TreeProxyModel::GetLocalizedText(const QModelIndex& index, int role) const
{
    // Both reads name the base class: this class's data() would come straight back here for the
    // tool tip and error roles, without end.
    return LocalizeValue(QSortFilterProxyModel::data(index, role),
                         QSortFilterProxyModel::data(index, kDataObjectRole));
}

QString TreeProxyModel::LocalizeValue(const QVariant& value, const QVariant& item) const
{
    const QString key = value.toString();
    if (key.isEmpty())
        return QString();
    QVariantMap params;
    if (QObject* object = item.value<QObject*>())
        params.insert(QStringLiteral("_TreeProxyModel_itemData_"),
                      QVariant::fromValue<QObject*>(object));
    params.insert(QStringLiteral("_TreeProxyModel_"),
                  QVariant::fromValue<QObject*>(const_cast<TreeProxyModel*>(this)));
    params.insert(QStringLiteral("_TreeProxyModel_SourceModel_"),
                  QVariant::fromValue<QObject*>(sourceModel()));
    return m_localizer->Localize(key, params);
}

QVariant TreeProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    const QVariant value = QSortFilterProxyModel::headerData(section, orientation, role);
    if (role != Qt::DisplayRole)
        return value;
    const QString text = LocalizeValue(value, QVariant());
    // A column without header text shows an empty one, not none.
    return QVariant(text.isNull() ? QStringLiteral("") : text);
}

bool TreeProxyModel::filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const
{
    // A refusal by the model's filter object is final: a match in the row or below it does not
    // bring the row back.
    if (m_filter && !m_filter->FilterData(sourceModel(), sourceRow, sourceParent))
        return false;
    const QRegExp expression = filterRegExp();
    if (expression.pattern().isEmpty())
        return true;
    Pattern pattern{expression, expression.isValid(), expression.pattern()};
    return AcceptsRowByText(sourceRow, sourceParent, pattern, SearchedColumns());
}

QVector<int> TreeProxyModel::SearchedColumns() const
{
    QVector<int> columns;
    const QAbstractItemModel* source = sourceModel();
    if (source == nullptr)
        return columns;
    int first = filterKeyColumn();
    int last = first;
    // A key column of -1 is Qt's value for all columns. With 4 source columns the range is 0 to 3,
    // and with column 1 hidden the result is 0, 2, 3. If no column is left, AcceptsRowByText has
    // nothing to try and refuses the row.
    if (first == -1) {
        first = 0;
        last = source->columnCount() - 1;
    }
    if (ViewHeader() != nullptr)
        PostHiddenColumnsRefresh();
    for (int column = first; column <= last; ++column)
        if (!m_hiddenColumns.contains(column))
            columns.append(column);
    return columns;
}

QHeaderView* TreeProxyModel::ViewHeader() const
{
    QHeaderView* header = ColumnHeader(parent());
    // Only a header that shows this proxy tells which columns are hidden.
    return header != nullptr && header->model() == this ? header : nullptr;
}

void TreeProxyModel::PostHiddenColumnsRefresh() const
{
    if (m_refreshPosted)
        return;
    m_refreshPosted = true;
    auto* self = const_cast<TreeProxyModel*>(this);
    // `self` is also the context object, so Qt drops the queued call if the proxy is destroyed
    // before it runs.
    QMetaObject::invokeMethod(
        self, [self] { self->RefreshHiddenColumns(); }, Qt::QueuedConnection);
}

void TreeProxyModel::RefreshHiddenColumns()
{
    // Cleared before the filter runs again, so that the new pass can queue another read. If the
    // columns have not changed since, that read finds an equal set and returns below, which ends
    // the cycle.
    m_refreshPosted = false;
    QSet<int> hidden;
    if (const QHeaderView* header = ViewHeader())
        for (int column = 0; column < header->count(); ++column)
            if (header->isSectionHidden(column))
                hidden.insert(column);
    if (hidden == m_hiddenColumns)
        return;
    m_hiddenColumns = hidden;
    invalidateFilter();
}

// Searches the row's cells and, depth first, the rows under its first cell, stopping at the first
// match. The tests that skip a cell come before the descent, so a first cell with hidden text or
// with filtering off leaves its children unsearched too, as does a column 0 that is not in
// `columns`.
bool TreeProxyModel::AcceptsRowByText(int row, const QModelIndex& parent, Pattern& pattern,
                                      const QVector<int>& columns) const
{
    const QAbstractItemModel* source = sourceModel();
    for (int column : columns) {
        const QModelIndex cell = source->index(row, column, parent);
        if (!cell.isValid())
            continue;
        if (IsSet(cell.data(kHiddenTextRole)))
            continue;
        const QVariant filterEnabled = cell.data(kFilterEnabledRole);
        if (filterEnabled.isValid() && !filterEnabled.toBool())
            continue;
        if (pattern.Matches(GetSearchText(cell)))
            return true;
        // Rows have children under their first column only.
        if (column != 0)
            continue;
        const int children = source->rowCount(cell);
        for (int child = 0; child < children; ++child)
            if (AcceptsRowByText(child, cell, pattern, columns))
                return true;
    }
    return false;
}

QString TreeProxyModel::GetSearchText(const QModelIndex& sourceIndex) const
{
    if (IsSet(sourceIndex.data(kLocalizableRole)))
        return LocalizeValue(sourceIndex.data(Qt::DisplayRole), sourceIndex.data(kDataObjectRole));
    return sourceIndex.data(Qt::DisplayRole).toString();
}

void TreeProxyModel::sort(int column, Qt::SortOrder order)
{
    // The table lives on the stack. Restore puts the earlier pointer back on an exception too, so
    // m_sortKeys does not outlive the table it points to, and a sort started inside another works
    // on a table of its own.
    SortKeys keys;
    SortKeys* const outer = m_sortKeys;
    m_sortKeys = &keys;
    struct Restore
    {
        SortKeys*& keys;
        SortKeys* outer;
        ~Restore() { keys = outer; }
    } restore{m_sortKeys, outer};
    QSortFilterProxyModel::sort(column, order);
}

TreeProxyModel::SortKey& TreeProxyModel::KeyOf(const QModelIndex& index, SortKey& made) const
{
    SortKey* key = &made;
    if (m_sortKeys != nullptr) {
        // `second` tells whether the row is new to this sort. A known row returns its stored key
        // without asking the model; a new one goes on to the read below.
        const auto found = m_sortKeys->rows.try_emplace(index);
        key = &found.first->second;
        if (!found.second)
            return *key;
    }
    key->value = index.data(sortRole());
    return *key;
}

const QString& TreeProxyModel::SearchTextOf(SortKey& key, const QModelIndex& index) const
{
    // Made on demand, since rows that compare natively need no text. The flag is separate because
    // an empty text is a valid result.
    if (!key.textMade) {
        key.text = GetSearchText(index);
        key.textMade = true;
    }
    return key.text;
}

// A missing value sorts before a present one, and two missing ones keep their source row order.
// Two values of one native type compare by value, so int 9 comes before int 10. All other pairs,
// an int against a double among them, compare by display text, even though the sort role supplied
// the values. For descending order Qt swaps the two sides, which puts missing values last.
bool TreeProxyModel::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    SortKey leftMade;
    SortKey rightMade;
    SortKey& l = KeyOf(left, leftMade);
    SortKey& r = KeyOf(right, rightMade);
    if (!l.value.isValid() || !r.value.isValid()) {
        if (!l.value.isValid() && !r.value.isValid())
            return left.row() < right.row();
        return !l.value.isValid();
    }
    if (l.value.userType() == r.value.userType() && IsNativelyOrdered(l.value.userType()))
        return NativelyLess(l.value, r.value);
    return NaturalCompare(SearchTextOf(l, left), SearchTextOf(r, right), sortCaseSensitivity()) < 0;
}

} // namespace ui
} // namespace framework
