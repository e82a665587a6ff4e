// A file exclusions page over a real FileFilterProfile for the exclusion
// tests: the descriptors of the schema modules and the base services (for
// the profile copies and the traces), a page view, and a view manager whose
// windows run the real "ExclusionPath" view model or a plain view model for
// the questions, answered by the test.
#pragma once

#include <settingsaccessor/tests/settings_fixture.h>

#include <framework/profile/profile.h>
#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/itree_model.h>
#include <framework/ui/base/tests/ui_test_support.h>
#include <profile_store_schema/structures.h>
#include <qt/viewmodels/common/pyx_strings.h>
#include <qt/viewmodels/exclusions/exclusion_path_view_model.h>
#include <qt/viewmodels/exclusions/file_exclusion_list_view_model.h>
#include <testsupport/tree_models.h>

#include <QtCore/QAbstractItemModel>
#include <QtCore/QItemSelectionModel>
#include <QtCore/QMetaObject>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace exclusionstest {

using Settings = vzm::profile_store::FileFilterProfile;

struct Folder
{
    const char16_t* path;
    bool isRecursive;
};

inline Settings MakeSettings(const std::vector<Folder>& folders,
                             const std::vector<const char16_t*>& masks,
                             const std::vector<const char16_t*>& extensions = {})
{
    Settings settings;
    for (const Folder& folder : folders) {
        vzm::profile_store::FileFilterPath entry;
        entry.path = folder.path;
        entry.isRecursive = folder.isRecursive;
        settings.paths.push_back(entry);
    }
    for (const char16_t* mask : masks)
        settings.excludeMasks.push_back(mask);
    for (const char16_t* extension : extensions)
        settings.extensions.push_back(extension);
    return settings;
}

// "F+ path" (recursive folder), "F- path", "M mask".
inline std::vector<std::string> Describe(const Settings& settings)
{
    std::vector<std::string> lines;
    for (const auto& folder : settings.paths)
        lines.push_back((folder.isRecursive ? "F+ " : "F- ") +
                        framework::utils::PyxStringToQString(folder.path).toStdString());
    for (const auto& mask : settings.excludeMasks)
        lines.push_back("M " + framework::utils::PyxStringToQString(mask).toStdString());
    return lines;
}

inline std::vector<std::string> Texts(const pyx::types::vector_t<pyx::types::string16_t>& texts)
{
    std::vector<std::string> lines;
    for (const auto& text : texts)
        lines.push_back(framework::utils::PyxStringToQString(text).toStdString());
    return lines;
}

class ExclusionsPageTest : public ::testing::Test
{
protected:
    // Sets the answered window's result properties; returns the dialog result.
    using Answer = std::function<int(QObject* model)>;
    struct Opened
    {
        std::string windowId;
        QVariantMap properties;
    };

    ExclusionsPageTest()
    {
        uitest::EnsureCoreApplication();
        pageView = boost::make_shared<uitest::FakeView>();
        views.manager->make = [this](const std::string& id,
                                     const boost::shared_ptr<framework::ui::CreationParameters>& p,
                                     const boost::shared_ptr<framework::ui::IView>&) {
            opened.push_back({id, p->m_properties});
            boost::shared_ptr<framework::ui::BaseViewModel> model;
            if (id == "ExclusionPath")
                model = boost::make_shared<ui::ExclusionPathViewModel>(p);
            else
                model = boost::make_shared<framework::ui::BaseViewModel>(p);
            model->Initialize();
            auto window = boost::make_shared<uitest::FakeView>(model);
            auto* raw = window.get();
            window->onModal = [this, id, raw, model] {
                const auto answer = answers.find(id);
                raw->modalResult = answer != answers.end() ? answer->second(model.get()) : 0;
            };
            return boost::shared_ptr<framework::ui::IView>(window);
        };
    }

    void Open(const Settings& settings, bool readOnly = false)
    {
        profile = boost::make_shared<framework::CProfile<Settings>>(
            settings, framework::FieldsDescriptionPtr());
        auto parameters = boost::make_shared<framework::ui::CreationParameters>();
        if (readOnly)
            parameters->SetProperty("IsReadOnly", true);
        page.reset(new ui::FileExclusionListViewModel(parameters, profile));
        page->SetDialog(pageView);
        page->Initialize();
    }

    // The page's list model, as forms reach it and through its QtCore face.
    QAbstractItemModel* Model()
    {
        return qobject_cast<QAbstractItemModel*>(page->property("ExclusionList").value<QObject*>());
    }
    framework::ui::ITreeModel* List() { return dynamic_cast<framework::ui::ITreeModel*>(Model()); }
    QObject* RowData(int row) { return List()->GetData(Model()->index(row, 0)); }
    // The list's Delete or Insert key.
    void Request(const char* signal) { QMetaObject::invokeMethod(Model(), signal); }

    // The page's rows, described as Describe does.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> lines;
        for (int row = 0; row < Model()->rowCount(); ++row) {
            QObject* data = RowData(row);
            const QString path = data->property("path").toString();
            const int type = data->property("pathType").toInt();
            if (type == FileExclusionItemType::FileMask)
                lines.push_back("M " + path.toStdString());
            else
                lines.push_back((data->property("isRecursive").toBool() ? "F+ " : "F- ") +
                                path.toStdString());
        }
        return lines;
    }

    // Selects the rows (the first one current). Without a form the list has
    // no columns: a row is selected through its first cell.
    void Select(const std::vector<int>& rows)
    {
        auto* selection = qobject_cast<QItemSelectionModel*>(
            Model()->property("SelectionModel").value<QObject*>());
        selection->clear();
        for (int row : rows)
            selection->select(Model()->index(row, 0), QItemSelectionModel::Select);
        if (!rows.empty())
            selection->setCurrentIndex(Model()->index(rows.front(), 0),
                                       QItemSelectionModel::NoUpdate);
    }

    // The edited profile after the page synced.
    const Settings& Synced()
    {
        page->OnSyncData();
        return *profile->Get();
    }

    std::vector<std::string> OpenedIds() const
    {
        std::vector<std::string> ids;
        for (const Opened& window : opened)
            ids.push_back(window.windowId);
        return ids;
    }

    settingstest::SettingsServices services;
    uitest::ScopedViewManager views;
    testsupport::ScopedPageModels pageModels;
    boost::shared_ptr<uitest::FakeView> pageView;
    boost::shared_ptr<framework::CProfile<Settings>> profile;
    std::unique_ptr<ui::FileExclusionListViewModel> page;
    std::map<std::string, Answer> answers;
    std::vector<Opened> opened;
};

} // namespace exclusionstest
