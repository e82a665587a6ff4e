// The sheet's page tree, the property sheet's left side: the grouping the
// configurator answers (asked of both of its interfaces, which must agree),
// the pages placed by it, and the selection between the tree and the pages.
#include <console_host/sheet.h>

#include <QSplitter>
#include <QStyledItemDelegate>
#include <QTreeWidget>

#include <algorithm>
#include <functional>

namespace console_host {

namespace {

// The grouping answer in a comparable form: null and an empty container are
// both "no groups".
bool SameGrouping(VDPAR::Params* a, VDPAR::Params* b)
{
    const bool emptyA = !a || a->GetCount() == 0;
    const bool emptyB = !b || b->GetCount() == 0;
    // Past this test neither pointer is null, so Compare can be called. A null answer against one
    // with a count of 0 gives true, and null against a count of 2 gives false.
    if (emptyA || emptyB)
        return emptyA == emptyB;
    return a->Compare(b) == 0;
}

// A grouping answer in the report: "null", or the number of its groups
// ("groups" when it has no readable "groups" list).
std::string GroupingAnswer(VDPAR::Params* grouping)
{
    if (!grouping)
        return "null";
    VDPAR::Value* list = nullptr;
    CaughtError error;
    uint32_t count = 0;
    if (!Guard(
            [&] {
                if (!grouping->TryGetValue(u"groups", &list))
                    return;
                // The holder lets go of the list when the lambda ends. After that `list` serves
                // only as a sign that the entry was found and must not be dereferenced.
                VDSTD::CAutoPtr<VDPAR::Value> held(list);
                count = list->GetSize();
            },
            error) ||
        !list)
        return "groups";
    return std::to_string(count) + " groups";
}

// Each row keeps its page's index in m_pages under this role, or -1 for a group's heading.
// OnTreeSelection and TreeText tell the two apart by the sign.
const int kIndexRole = Qt::UserRole + 1;

// The page tree's rows: a title that is wider than its row wraps at the
// row's width (the view itself asks its delegate for one line).
class WrappingTitles : public QStyledItemDelegate
{
public:
    // The tree is also the delegate's QObject parent and deletes it, so m_tree needs no ownership
    // of its own.
    explicit WrappingTitles(QTreeView* tree) : QStyledItemDelegate(tree), m_tree(tree) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // Counts the indentation steps left of the title. With a decorated root, a page inside a
        // group has depth 2, so a viewport of 300 and an indentation of 20 leave 260 for the text.
        int depth = m_tree->rootIsDecorated() ? 1 : 0;
        for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
            ++depth;
        QStyleOptionViewItem wrapped(option);
        const int width = m_tree->viewport()->width() - m_tree->indentation() * depth;
        // A viewport narrower than the indentation would give a zero or negative width, hence the
        // lower bound of 1.
        wrapped.rect = QRect(0, 0, std::max(1, width), std::max(1, option.rect.height()));
        wrapped.features |= QStyleOptionViewItem::WrapText;
        return QStyledItemDelegate::sizeHint(wrapped, index);
    }

private:
    QTreeView* m_tree;
};

} // namespace

void Sheet::MakeTree(QSplitter* splitter)
{
    m_tree = new QTreeWidget(splitter);
    m_tree->setHeaderHidden(true);
    m_tree->setMinimumWidth(200);
    // A page title longer than the tree is wide goes on to a second line
    // rather than losing its end.
    m_tree->setWordWrap(true);
    m_tree->setTextElideMode(Qt::ElideNone);
    // The rows' heights follow the tree's width (see eventFilter).
    m_tree->setItemDelegate(new WrappingTitles(m_tree));
    m_tree->viewport()->installEventFilter(this);
    splitter->addWidget(m_tree);
    // The signal also comes when SyncTree sets the current item, not only when the user does, so
    // the handler has to test m_selecting.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] { OnTreeSelection(); });
}

// Only the first interface's answer is returned, and it is null when that interface is absent or
// its call fails. The second answer is used for the report and the comparison alone.
VDSTD::CAutoPtr<VDPAR::Params> Sheet::QueryGrouping()
{
    Report& report = m_host.GetReport();
    CaughtError error;
    VDSTD::CAutoPtr<VDPAR::Params> grouping;
    // Console objects cross modules with their run-time types.
    auto* base = dynamic_cast<VDSTD::VDBaseQI*>(m_configurator.get());
    void* typed = nullptr;
    const bool found =
        base && base->QueryInterface(VDPlugin::IPropGrouping::kInterfaceName, &typed) && typed;
    report.Call("QueryInterface(VDPlugin::IPropGrouping)", found ? "true" : "false");
    if (found) {
        VDSTD::CAutoPtr<VDPlugin::IPropGrouping> groups(
            static_cast<VDPlugin::IPropGrouping*>(typed));
        if (Guard([&] { grouping = groups->GetGrouping(0, 0); }, error)) {
            report.Call("GetGrouping()", GroupingAnswer(grouping.get()));
        } else {
            report.Call("GetGrouping()", "error " + std::to_string(error.code));
            ReportError("GetGrouping", error);
        }
    }
    void* object = nullptr;
    const int32_t second = m_host.m_query("VDPlugin::IPropGrouping2", &object);
    report.Call("QueryPluginInterface(VDPlugin::IPropGrouping2)", std::to_string(second));
    if (second && object) {
        VDSTD::CAutoPtr<VDPlugin::IPropGrouping2> groups2(
            static_cast<VDPlugin::IPropGrouping2*>(object));
        VDSTD::CAutoPtr<VDPAR::Params> other;
        // Declared outside the lambda so that the pointer from c_str() stays valid through the
        // call. An empty task type is passed as null, not as an empty string.
        const std::u16string task = VDSTD::A2W(m_taskType.data(), m_taskType.size());
        if (Guard(
                [&] {
                    // The interfaces are handed over before the grouping is asked for. Both calls
                    // share one Guard, so a failure of either is reported under GetGrouping.
                    groups2->SetInterfaces(m_host.Objects());
                    other =
                        groups2->GetGrouping(m_type, m_taskType.empty() ? nullptr : task.c_str());
                },
                error)) {
            report.Call("IPropGrouping2::GetGrouping()", GroupingAnswer(other.get()));
            // Reached only when the second call succeeded. If the first interface gave nothing, a
            // non-empty answer here counts as a difference.
            m_groupingsDiffer = !SameGrouping(grouping.get(), other.get());
            if (m_groupingsDiffer)
                report.Error(0, "the groupings of IPropGrouping and IPropGrouping2 differ");
        } else {
            report.Call("IPropGrouping2::GetGrouping()", "error " + std::to_string(error.code));
            ReportError("IPropGrouping2::GetGrouping", error);
        }
        // Detach leaves `other` empty, so this has to follow the comparison above.
        if (other)
            m_host.KeepContainer(other.Detach());
    }
    return grouping;
}

// Reads the whole grouping into plain structs before it makes a row, then adds rows in three
// passes. With five pages and groups A {1, 2} and B {4}, the top level reads 0, A, B, 3: page 0
// precedes the first grouped index, and page 3, which no group names, comes last.
void Sheet::BuildTree(VDPAR::Params* grouping)
{
    // Marks the pages that already have a row. It stops a page from being added twice and tells
    // the last pass what is left over.
    std::vector<bool> placed(m_pages.size(), false);
    auto pageItem = [&](QTreeWidgetItem* parent, long index) {
        // The constructor both inserts the row and gives it its owner: the group's heading, or the
        // tree itself for a top-level page.
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(m_tree);
        item->setText(0, QString::fromStdU16String(m_pages[size_t(index)].title));
        item->setData(0, kIndexRole, qlonglong(index));
        placed[size_t(index)] = true;
    };
    struct Group
    {
        std::u16string name;
        bool expanded = true;
        bool bold = false;
        std::vector<long> indexes;
    };
    std::vector<Group> groups;
    CaughtError error;
    if (grouping &&
        !Guard(
            [&] {
                VDSTD::CAutoPtr<VDPAR::Value> list(VDPAR::GetValue(grouping, u"groups"));
                for (uint32_t g = 0; g < list->GetSize(); ++g) {
                    VDSTD::CAutoPtr<VDPAR::Value> value(list->GetAt(g));
                    VDSTD::CAutoPtr<VDPAR::Params> fields(value->GetParams());
                    auto field = [&](const char16_t* name) {
                        return VDSTD::CAutoPtr<VDPAR::Value>(VDPAR::GetValue(fields.get(), name));
                    };
                    Group group;
                    const char16_t* name = field(u"name")->GetString();
                    group.name = name ? name : u"";
                    group.bold = field(u"bold")->GetBool();
                    group.expanded = field(u"expanded")->GetBool();
                    VDSTD::CAutoPtr<VDPAR::Value> indexes(field(u"indexes"));
                    for (uint32_t i = 0; i < indexes->GetSize(); ++i)
                        group.indexes.push_back(
                            VDSTD::CAutoPtr<VDPAR::Value>(indexes->GetAt(i))->GetInt());
                    groups.push_back(std::move(group));
                }
            },
            error)) {
        ReportError("grouping", error);
        // Groups read before the failure are dropped too, so the tree falls back to a flat list of
        // all pages instead of a partial grouping.
        groups.clear();
    }
    // Pages before the first group belong to none and come first.
    long firstGrouped = long(m_pages.size());
    // Without any grouped index, firstGrouped stays at the page count and the next loop places
    // every page at the top level.
    for (const auto& group : groups)
        for (long index : group.indexes)
            firstGrouped = std::min(firstGrouped, index);
    for (long i = 0; i < firstGrouped; ++i)
        pageItem(nullptr, i);
    for (const auto& group : groups) {
        QTreeWidgetItem* parent = nullptr;
        // A group without a name gets no heading. Its pages become top-level rows at the group's
        // position, and its bold and expanded settings have no effect.
        if (!group.name.empty()) {
            parent = new QTreeWidgetItem(m_tree);
            parent->setText(0, QString::fromStdU16String(group.name));
            parent->setData(0, kIndexRole, qlonglong(-1));
            QFont font = parent->font(0);
            font.setBold(group.bold);
            parent->setFont(0, font);
        }
        for (long index : group.indexes) {
            // The range is tested before the index is used on `placed`. A page listed twice stays
            // where it was first put, and the repeat is only reported.
            if (index >= 0 && index < long(m_pages.size()) && !placed[size_t(index)])
                pageItem(parent, index);
            else
                m_host.GetReport().Error(0, "grouping names page " + std::to_string(index) +
                                                " twice or out of range");
        }
        if (parent)
            parent->setExpanded(group.expanded);
    }
    // Picks up pages that no group named, in page order, so that every page can be reached from
    // the tree.
    for (size_t i = 0; i < m_pages.size(); ++i)
        if (!placed[i])
            pageItem(nullptr, long(i));
}

// Writes the rows depth first, one per line, indented two spaces per level and with group headings
// in brackets. A group "Main" holding the page "Size" gives "[Main]" and then "  Size". The text
// is empty before MakeTree has run.
std::string Sheet::TreeText() const
{
    std::string text;
    if (!m_tree)
        return text;
    // A std::function because the lambda has to call itself by name for the children.
    std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* item, int depth) {
        const bool group = item->data(0, kIndexRole).toLongLong() < 0;
        text += std::string(size_t(depth) * 2, ' ') + (group ? "[" : "") +
                item->text(0).toStdString() + (group ? "]" : "") + "\n";
        for (int i = 0; i < item->childCount(); ++i)
            walk(item->child(i), depth + 1);
    };
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        walk(m_tree->topLevelItem(i), 0);
    return text;
}

void Sheet::OnTreeSelection()
{
    // The current item can be null, for instance when the tree is emptied. While m_selecting is
    // set, the change came from SyncTree and must not lead back into Select.
    if (m_selecting || !m_tree->currentItem())
        return;
    // A group's heading yields -1, so choosing one leaves the selected page as it is.
    const long index = long(m_tree->currentItem()->data(0, kIndexRole).toLongLong());
    if (index >= 0)
        Select(index);
}

// The opposite direction to OnTreeSelection: makes the row of the given page current. If no row
// carries the index, the tree's current item stays unchanged.
void Sheet::SyncTree(long index)
{
    if (!m_tree)
        return;
    // setCurrentItem emits its signal before it returns, so the flag has to be set around the
    // whole loop.
    m_selecting = true;
    for (QTreeWidgetItemIterator it(m_tree); *it; ++it)
        if ((*it)->data(0, kIndexRole).toLongLong() == index)
            m_tree->setCurrentItem(*it);
    m_selecting = false;
}

} // namespace console_host
