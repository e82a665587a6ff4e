#include <qt/viewmodels/exclusions/exclusion_path_view_model.h>

#include <framework/ui/base/creation_parameters.h>
#include <framework/ui/base/tests/ui_test_support.h>

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

using ui::ExclusionPathViewModel;

class ExclusionPathViewModelTest : public ::testing::Test
{
protected:
    ExclusionPathViewModelTest() { uitest::EnsureCoreApplication(); }

    // The window as the list page opens it: the item and the paths in use.
    std::unique_ptr<ExclusionPathViewModel> Open(const QVariantMap& properties)
    {
        auto parameters = boost::make_shared<framework::ui::CreationParameters>();
        parameters->m_properties = properties;
        std::unique_ptr<ExclusionPathViewModel> model(new ExclusionPathViewModel(parameters));
        model->Initialize();
        return model;
    }
};

TEST_F(ExclusionPathViewModelTest, PropertiesArriveThroughTheMapAndStartValid)
{
    auto model = Open({{"Path", "C:\\Data"},
                       {"IsRecursive", false},
                       {"ExclusionItemType", int(FileExclusionItemType::FileMask)},
                       {"ExclusionItemTypeReadOnly", true},
                       {"ReservedFilePaths", QStringList{"*.tmp"}}});
    EXPECT_EQ(QString("C:\\Data"), model->GetPath());
    EXPECT_FALSE(model->GetIsRecursive());
    EXPECT_EQ(FileExclusionItemType::FileMask, model->GetExclusionItemType());
    EXPECT_TRUE(model->GetExclusionItemTypeReadOnly());
    EXPECT_EQ(QStringList{"*.tmp"}, model->GetReservedPaths());
    EXPECT_EQ(ResultCode::Ok, model->GetModelState());
    EXPECT_TRUE(model->GetIsDataValid());
    // Result keys are read back as properties.
    EXPECT_EQ(int(FileExclusionItemType::FileMask), model->property("ExclusionItemType").toInt());
}

TEST_F(ExclusionPathViewModelTest, ValidityOfTheItem)
{
    struct Case
    {
        const char* path;
        FileExclusionItemType::Type type;
        ResultCode::Type state;
    };
    // Reserved: folder "C:\Data" and "C:\W*" (a reserved wildcard folder is
    // Found: the reserved check comes first), file mask "*.log".
    const Case cases[] = {
        {"   ", FileExclusionItemType::Folder, ResultCode::NotInitialized},
        {"", FileExclusionItemType::FileMask, ResultCode::NotInitialized},
        {" C:\\Data ", FileExclusionItemType::Folder, ResultCode::Found},
        {"C:\\W*", FileExclusionItemType::Folder, ResultCode::Found},
        {"C:\\data", FileExclusionItemType::Folder, ResultCode::Ok},
        {"C:\\Data", FileExclusionItemType::FileMask, ResultCode::Ok},
        {"C:\\Logs\\*.log", FileExclusionItemType::Folder, ResultCode::InvalidArgument},
        {"C:\\Logs\\a?", FileExclusionItemType::Folder, ResultCode::InvalidArgument},
        {"C:\\Logs\\*.log", FileExclusionItemType::FileMask, ResultCode::Ok},
        {"*.log", FileExclusionItemType::FileMask, ResultCode::Found},
        {"*.log", FileExclusionItemType::Folder, ResultCode::InvalidArgument},
    };
    for (const Case& c : cases) {
        auto model = Open({{"ReservedFolderPaths", QStringList{"C:\\Data", "C:\\W*"}},
                           {"ReservedFilePaths", QStringList{"*.log"}}});
        model->SetExclusionItemType(c.type);
        model->SetPath(c.path);
        EXPECT_EQ(c.state, model->GetModelState()) << c.path << " type " << c.type;
        EXPECT_EQ(c.state == ResultCode::Ok, model->GetIsDataValid()) << c.path;
    }
}

TEST_F(ExclusionPathViewModelTest, TypeSwitchJudgesAgainstTheOtherReservedList)
{
    auto model = Open({{"Path", "*.log"},
                       {"ReservedFolderPaths", QStringList{"C:\\Data"}},
                       {"ReservedFilePaths", QStringList{"*.log"}}});
    QSignalSpy reserved(model.get(), SIGNAL(ReservedPathsChanged()));
    model->SetExclusionItemType(FileExclusionItemType::FileMask);
    EXPECT_EQ(1, reserved.count());
    EXPECT_EQ(QStringList{"*.log"}, model->GetReservedPaths());
    EXPECT_EQ(ResultCode::Found, model->GetModelState());
    model->SetExclusionItemType(FileExclusionItemType::Folder);
    EXPECT_EQ(ResultCode::InvalidArgument, model->GetModelState());
    model->SetPath("C:\\Logs");
    EXPECT_EQ(ResultCode::Ok, model->GetModelState());
    EXPECT_TRUE(model->GetIsDataValid());
    // A type without a reserved list reserves nothing.
    model->SetExclusionItemType(static_cast<FileExclusionItemType::Type>(7));
    EXPECT_TRUE(model->GetReservedPaths().isEmpty());
}

TEST_F(ExclusionPathViewModelTest, EqualValuesEmitNothing)
{
    auto model = Open({{"ReservedFilePaths", QStringList{"*.a", "*.b"}}});
    QSignalSpy files(model.get(), SIGNAL(ReservedFilePathsChanged()));
    QSignalSpy changed(model.get(), SIGNAL(DataIsChanged()));
    model->SetReservedFilePaths({"*.a", "*.b"});
    model->SetIsRecursive(true);
    model->SetExclusionItemTypeReadOnly(false);
    EXPECT_EQ(0, files.count());
    EXPECT_EQ(0, changed.count());
    model->SetReservedFilePaths({"*.b", "*.a"});
    EXPECT_EQ(1, files.count());
    // The read-only flag of the type is stored and announced only.
    QSignalSpy readOnly(model.get(), SIGNAL(ExclusionItemTypeReadOnlyChanged()));
    model->SetPath("x");
    model->SetExclusionItemTypeReadOnly(true);
    EXPECT_EQ(1, readOnly.count());
    EXPECT_TRUE(model->GetIsDataValid());
}

} // namespace
