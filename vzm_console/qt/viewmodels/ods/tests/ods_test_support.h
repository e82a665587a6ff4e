// What the scan task pages' tests share: the profile descriptors of the real
// schema modules behind the root locator (the settings exchange's fixture),
// an application object, a view manager whose dialogs a test answers, and the selection of
// list rows.
#pragma once

#include <settingsaccessor/tests/settings_fixture.h>

#include <framework/tests/service_host_fixture.h>
#include <framework/ui/base/base_view_model.h>
#include <framework/ui/base/tests/ui_test_support.h>
#include <testsupport/tree_models.h>

#include <QAbstractItemModel>
#include <QItemSelectionModel>
#include <QVariant>

#include <boost/make_shared.hpp>

#include <functional>
#include <string>
#include <vector>

namespace odstest {

class PageFixture
{
public:
    using Answer = std::function<int(QObject& dialog)>;

    PageFixture()
    {
        uitest::EnsureCoreApplication();
        views.manager->make =
            [this](const std::string& windowId,
                   const boost::shared_ptr<framework::ui::CreationParameters>& parameters,
                   const boost::shared_ptr<framework::ui::IView>& parent) {
                opened.push_back(windowId);
                boost::shared_ptr<QObject> model =
                    makeDialog ? makeDialog(windowId, parameters) : boost::make_shared<QObject>();
                auto view = boost::make_shared<uitest::FakeView>(model, parent);
                QObject* dialog = model.get();
                // The view owns its hook: a raw pointer, or the two keep
                // each other alive.
                uitest::FakeView* raw = view.get();
                view->onModal = [this, raw, dialog] {
                    raw->modalResult = answer ? answer(*dialog) : 0;
                };
                return view;
            };
    }

    // Gives `viewModel` a view of its own, the parent of the dialogs it
    // opens; the view lives as long as the fixture.
    void Attach(framework::ui::BaseViewModel& viewModel)
    {
        auto view = boost::make_shared<uitest::FakeView>();
        m_attachedViews.push_back(view);
        viewModel.SetDialog(view);
    }

    // Every trace text recorded at `level`.
    std::vector<std::string> TracesAt(uint32_t level) const
    {
        std::vector<std::string> texts;
        for (const vzm_test::TraceEntry& entry : settings.host.Traces())
            if (entry.level == level)
                texts.push_back(entry.text);
        return texts;
    }

    settingstest::SettingsServices settings;
    uitest::ScopedViewManager views;
    testsupport::ScopedPageModels pageModels;
    // The dialog's view model for a window (a plain QObject without it).
    std::function<boost::shared_ptr<QObject>(
        const std::string&, const boost::shared_ptr<framework::ui::CreationParameters>&)>
        makeDialog;
    // The dialog's answer (1 Accepted, 0 Rejected); Rejected without it.
    Answer answer;
    std::vector<std::string> opened;

private:
    std::vector<boost::shared_ptr<uitest::FakeView>> m_attachedViews;
};

// Selects the first cell of each of `rows` of the list's tree model (no
// columns are set up without a form) in a selection model of its own, the
// last one current.
inline void SelectRows(QObject* modelObject, const std::vector<int>& rows)
{
    auto* model = qobject_cast<QAbstractItemModel*>(modelObject);
    auto* selection = modelObject->property("SelectionModel").value<QObject*>();
    auto* selectionModel = qobject_cast<QItemSelectionModel*>(selection);
    if (selectionModel == nullptr) {
        selectionModel = new QItemSelectionModel(model, modelObject);
        modelObject->setProperty("SelectionModel", QVariant::fromValue<QObject*>(selectionModel));
    }
    selectionModel->clearSelection();
    for (int row : rows)
        selectionModel->setCurrentIndex(model->index(row, 0), QItemSelectionModel::Select);
}

} // namespace odstest
