#include <qt/viewmodels/networkprotectionsettings/settings/ids_detect_category_view_model.h>

#include <qt/common/viewmodel/meta_object_support.h>

namespace ui {

IdsDetectCategoryViewModel::IdsDetectCategoryViewModel(
    const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters, QObject* parent)
    : BaseViewModel(creationParameters, parent)
{
}

IdsDetectCategoryViewModel::~IdsDetectCategoryViewModel() = default;

bool IdsDetectCategoryViewModel::Has(DetectCategory::Type category) const
{
    return m_detectCategories.testFlag(category);
}

void IdsDetectCategoryViewModel::SetCategory(DetectCategory::Type category, bool value)
{
    if (Has(category) == value)
        return;
    m_detectCategories.setFlag(category, value);
    emit DetectCategoriesChanged();
}

bool IdsDetectCategoryViewModel::GetTrojan()
{
    return Has(DetectCategory::Trojan);
}

void IdsDetectCategoryViewModel::SetTrojan(bool value)
{
    SetCategory(DetectCategory::Trojan, value);
}

bool IdsDetectCategoryViewModel::GetAdware()
{
    return Has(DetectCategory::Adware);
}

void IdsDetectCategoryViewModel::SetAdware(bool value)
{
    SetCategory(DetectCategory::Adware, value);
}

bool IdsDetectCategoryViewModel::GetOther()
{
    return Has(DetectCategory::Other);
}

void IdsDetectCategoryViewModel::SetOther(bool value)
{
    SetCategory(DetectCategory::Other, value);
}

DetectCategory::Types IdsDetectCategoryViewModel::GetDetectCategories()
{
    return m_detectCategories;
}

void IdsDetectCategoryViewModel::SetDetectCategories(DetectCategory::Types value)
{
    framework::ui::SetPropertyValue(m_detectCategories, value,
                                    [this] { emit DetectCategoriesChanged(); });
}

void IdsDetectCategoryViewModel::OnInitConnectionsImpl()
{
    framework::ui::ConnectChecked(this, SIGNAL(DetectCategoriesChanged()), this,
                                  SIGNAL(DataIsChanged()));
}

} // namespace ui
