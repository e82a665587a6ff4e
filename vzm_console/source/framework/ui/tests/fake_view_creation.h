// A creation seam for the view manager's tests: views that are QObjects
// (as the form view is) and record nothing but their set-up.
#pragma once

#include "framework/ui/base/tests/ui_test_support.h"
#include "framework/ui/view_creation.h"

#include <framework/localizer/localizer.h>

#include <QObject>

#include <boost/make_shared.hpp>

#include <stdexcept>
#include <string>
#include <vector>

namespace uitest {

// The view manager only holds its localizer factory; windows take their
// localizers from the view creation.
class HeldLocalizerFactory : public framework::localization::ILocalizerFactory
{
public:
    boost::shared_ptr<framework::localization::ILocalizer>
    CreateLocalizer(const std::string&,
                    const boost::shared_ptr<framework::localization::IParamResolver>&) override
    {
        throw std::logic_error("HeldLocalizerFactory: no localizer is made through the factory");
    }
};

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
        return boost::make_shared<HeldLocalizerFactory>();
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
