// A creation seam for the view manager's tests: views that are QObjects
// (as the form view is) and record nothing but their set-up.
#pragma once

#include "framework/ui/base/tests/ui_test_support.h"
#include "framework/ui/view_creation.h"

#include <QObject>

#include <boost/make_shared.hpp>

#include <stdexcept>
#include <vector>

namespace framework {
namespace localization {
// Only held by the view manager.
class ILocalizerFactory
{
public:
    virtual ~ILocalizerFactory() = default;
};
} // namespace localization
} // namespace framework

namespace uitest {

// A view with a Qt side, as the form view has.
class QtFakeView : public QObject, public uitest::FakeView
{
public:
    using FakeView::FakeView;
};

class FakeCreation : public framework::ui::IViewCreation
{
public:
    boost::shared_ptr<framework::localization::ILocalizerFactory> GetLocalizerFactory() override
    {
        return boost::make_shared<framework::localization::ILocalizerFactory>();
    }
    QSharedPointer<framework::QtLocalizer> CreateLocalizer(const QString& scope) override
    {
        scopes.push_back(scope);
        return {};
    }
    boost::shared_ptr<framework::ui::IView>
    CreateFormDialog(const boost::shared_ptr<QObject>& viewModel,
                     const QSharedPointer<framework::QtLocalizer>&, const QVariantMap& parameters,
                     const boost::shared_ptr<framework::ui::IView>& parent) override
    {
        if (failView)
            return {};
        lastParameters = parameters;
        auto view = boost::make_shared<QtFakeView>(viewModel, parent);
        return view;
    }
    void SetUpView(framework::ui::IView& view) override
    {
        setUps.push_back(&view);
        if (failSetUp)
            throw std::runtime_error("form not loaded");
    }

    bool failView = false;
    bool failSetUp = false;
    std::vector<QString> scopes;
    std::vector<framework::ui::IView*> setUps;
    QVariantMap lastParameters;
};

} // namespace uitest
