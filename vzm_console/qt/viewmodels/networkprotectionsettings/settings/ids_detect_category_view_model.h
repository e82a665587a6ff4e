// The detection categories of the network activity scanner as a set of
// flags, with one bool property per category for the form's check boxes.
// It has no profile: the activity scanner's view model, its parent, loads
// and stores it. GUI thread only.
//
// The order of signals, slots and properties is a contract.
#pragma once

#include <framework/ui/base/base_view_model.h>
#include <qt/common/enums/scriptable_enums.h>

#include <QtCore/QObject>

#include <boost/shared_ptr.hpp>

namespace ui {

class IdsDetectCategoryViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(DetectCategory::Types DetectCategories READ GetDetectCategories WRITE
                   SetDetectCategories NOTIFY DetectCategoriesChanged)
    Q_PROPERTY(bool Trojan READ GetTrojan WRITE SetTrojan NOTIFY DetectCategoriesChanged)
    Q_PROPERTY(bool Adware READ GetAdware WRITE SetAdware NOTIFY DetectCategoriesChanged)
    Q_PROPERTY(bool Other READ GetOther WRITE SetOther NOTIFY DetectCategoriesChanged)

public:
    IdsDetectCategoryViewModel(
        const boost::shared_ptr<framework::ui::CreationParameters>& creationParameters,
        QObject* parent);
    ~IdsDetectCategoryViewModel() override;

signals:
    // Any change of the set, of one category or several.
    void DetectCategoriesChanged();

public slots:
    bool GetTrojan();
    void SetTrojan(bool value);
    bool GetAdware();
    void SetAdware(bool value);
    bool GetOther();
    void SetOther(bool value);
    DetectCategory::Types GetDetectCategories();
    void SetDetectCategories(DetectCategory::Types value);

protected:
    void OnInitConnectionsImpl() override;

private:
    bool Has(DetectCategory::Type category) const;
    void SetCategory(DetectCategory::Type category, bool value);

    DetectCategory::Types m_detectCategories;
};

} // namespace ui
