/*
 * Gives view-model tests the real page models and ready-made columns. ScopedPageModels owns a
 * ui::PageModels for its lifetime, while the two Add functions attach a column to an existing
 * model: a small read-only one over a single property, or one assembled from the script engine's
 * accessors.
 */
#include <testsupport/tree_models.h>

#include <framework/ui/treemodel/icolumn_info.h>
#include <framework/ui/treemodel/tree_model_base.h>
#include <qt/pagemodels/page_models.h>
#include <treemodel/accessors/accessors.h>
#include <treemodel/column_info.h>

namespace testsupport {

namespace {

class PropertyColumn final : public framework::ui::IColumnInfo
{
public:
    explicit PropertyColumn(const char* property) : m_property(property) {}
    bool GetHeaderData(int, Qt::Orientation, int role, QVariant& value) override
    {
        if (role != Qt::DisplayRole)
            return false;
        value = QString::fromUtf8(m_property.constData());
        return true;
    }
    bool GetData(const QModelIndex& index, int role, QVariant& value) override
    {
        // The cast is unchecked, so the index must come from a TreeModelBase itself and not from a
        // proxy over it. An invalid index has a null model and ends in false below.
        const auto* model = static_cast<const framework::ui::TreeModelBase*>(index.model());
        QObject* row = model ? model->GetData(index) : nullptr;
        if (role != Qt::DisplayRole || !row)
            return false;
        value = row->property(m_property.constData());
        return true;
    }
    bool SetData(const QModelIndex&, const QVariant&, int) override { return false; }
    QAbstractItemDelegate* GetItemDelegate() override { return nullptr; }

private:
    // A copy of the name, so the caller's string need not outlive the column.
    QByteArray m_property;
};

} // namespace

void AddPropertyColumn(framework::ui::TreeModelBase* model, const char* property)
{
    model->AddColumnInfo(QSharedPointer<framework::ui::IColumnInfo>(new PropertyColumn(property)));
}

void AddSelectionColumn(framework::ui::TreeModelBase* model)
{
    using Accessor = QSharedPointer<framework::ui::IReadAccessor>;
    using Writer = QSharedPointer<framework::ui::IWriteAccessor>;
    auto builder = framework::ui::ColumnInfoConstruct::Create();
    builder->SetDataAccessor(
        Accessor(new framework::scriptengine::treemodel::ValueReadAccessor(true)), 38);
    builder->SetDataAccessor(Accessor(new framework::ui::FormatPropertyReadAccessor("$(name)")),
                             Qt::DisplayRole);
    builder->SetDataAccessor(
        Accessor(new framework::ui::FormatPropertyReadAccessor("$(selection)")),
        Qt::CheckStateRole);
    // Writes the same property that the check-state role reads above, so a changed check box shows
    // its new state when read again.
    builder->SetWriteAccessor(
        Writer(new framework::scriptengine::treemodel::PropertyWriteAccessor("$(selection)")),
        Qt::CheckStateRole);
    // Comes last, once the builder has all its accessors.
    model->AddColumnInfo(builder->GetColumnInfo());
}

ScopedPageModels::ScopedPageModels() : m_models(std::make_unique<ui::PageModels>()) {}

// Defined here because the header only declares ui::PageModels, and unique_ptr needs the complete
// type to delete it.
ScopedPageModels::~ScopedPageModels() = default;

} // namespace testsupport
