#include "exclusions_test_support.h"

#include <services/exportimport/exclusion_list.h>
#include <testsupport/temp_env.h>

#include <base_services.h>

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using exclusionstest::Describe;
using exclusionstest::ExclusionsPageTest;
using exclusionstest::MakeSettings;
using exclusionstest::Settings;
using framework::utils::QStringToPyxString;
using Strings = std::vector<std::string>;

class ExclusionImportExportTest : public ExclusionsPageTest
{
protected:
    // An exclusion file with the folders and masks of `settings`.
    QString WriteFile(const std::string& name, const Settings& settings)
    {
        const QString path = QString::fromStdString(folder / name);
        services::export_import::ExclusionList list;
        list.paths = settings.paths;
        list.excludeMasks = settings.excludeMasks;
        EXPECT_EQ(0, services::export_import::SaveExclusionsToXml(GetServiceLocator(),
                                                                  QStringToPyxString(path), list));
        return path;
    }
    Settings ReadFile(const QString& path)
    {
        services::export_import::ExclusionList list;
        EXPECT_EQ(0, services::export_import::LoadExclusionsFromXml(
                         GetServiceLocator(), QStringToPyxString(path), list));
        Settings settings;
        settings.paths = list.paths;
        settings.excludeMasks = list.excludeMasks;
        return settings;
    }
    // Answers a question window with the given result properties.
    void Answer(const std::string& windowId, int result, const QVariantMap& values = {})
    {
        answers[windowId] = [result, values](QObject* model) {
            for (auto it = values.begin(); it != values.end(); ++it)
                model->setProperty(it.key().toUtf8().constData(), it.value());
            return result;
        };
    }

    testsupport::TempFolder folder;
};

const char kAddImport[] = "ImportExclusionsQueryAddImport";
const char kOverwrite[] = "ImportExclusionsQueryOverwriteExistance";
const char kIsSelected[] = "ExportExclusionsQueryIsSelected";

TEST_F(ExclusionImportExportTest, ImportQuestionFlows)
{
    const Settings listed = MakeSettings({{u"C:\\A", true}, {u"C:\\B", true}}, {u"*.tmp"});
    const Settings file = MakeSettings({{u"C:\\A", false}, {u"C:\\B", false}, {u"C:\\New", true}},
                                       {u"*.tmp", u"*.bak"});
    struct Case
    {
        const char* name;
        Settings page;
        std::vector<std::pair<std::string, std::pair<int, QVariantMap>>> replies;
        const char* result;
        Strings asked;
        Strings rows;
    };
    const Case cases[] = {
        {"empty list asks nothing",
         Settings(),
         {},
         "Ok",
         {},
         {"F- C:\\A", "F- C:\\B", "F+ C:\\New", "M *.tmp", "M *.bak"}},
        {"replace",
         listed,
         {{kAddImport, {1, {{"DoAddImport", false}}}}},
         "Ok",
         {kAddImport},
         {"F- C:\\A", "F- C:\\B", "F+ C:\\New", "M *.tmp", "M *.bak"}},
        {"add, keep the flags",
         listed,
         {{kAddImport, {1, {{"DoAddImport", true}}}},
          {kOverwrite, {1, {{"DoOverwrite", false}, {"DoNotNotify", false}}}}},
         "Ok",
         {kAddImport, kOverwrite, kOverwrite},
         {"F+ C:\\A", "F+ C:\\B", "F+ C:\\New", "M *.tmp", "M *.bak"}},
        {"add, overwrite once for all",
         listed,
         {{kAddImport, {1, {{"DoAddImport", true}}}},
          {kOverwrite, {1, {{"DoOverwrite", true}, {"DoNotNotify", true}}}}},
         "Ok",
         {kAddImport, kOverwrite},
         {"F- C:\\A", "F- C:\\B", "F+ C:\\New", "M *.tmp", "M *.bak"}},
        {"add, overwrite cancelled",
         listed,
         {{kAddImport, {1, {{"DoAddImport", true}}}}, {kOverwrite, {0, {}}}},
         "OperationCanceled",
         {kAddImport, kOverwrite},
         {"F+ C:\\A", "F+ C:\\B", "M *.tmp"}},
        {"add-or-replace cancelled",
         listed,
         {{kAddImport, {0, {}}}},
         "Ok",
         {kAddImport},
         {"F+ C:\\A", "F+ C:\\B", "M *.tmp"}},
    };
    const QString path = WriteFile("file.xml", file);
    for (const Case& c : cases) {
        Open(c.page);
        answers.clear();
        opened.clear();
        for (const auto& reply : c.replies)
            Answer(reply.first, reply.second.first, reply.second.second);
        EXPECT_EQ(QString(c.result), page->ImportExclusionPaths(path)) << c.name;
        EXPECT_EQ(c.asked, OpenedIds()) << c.name;
        EXPECT_EQ(c.rows, Rows()) << c.name;
        // The profile is written by the page's next sync only.
        EXPECT_EQ(Describe(c.page), Describe(*profile->Get())) << c.name;
    }
    // What the questions are told.
    Open(listed);
    opened.clear();
    Answer(kAddImport, 1, {{"DoAddImport", true}});
    Answer(kOverwrite, 0);
    page->ImportExclusionPaths(path);
    ASSERT_EQ(2u, opened.size());
    EXPECT_EQ(false, opened[0].properties.value("DoAddImport"));
    const QVariantMap& question = opened[1].properties;
    EXPECT_EQ(QString("Folder"), question.value("CurrentRecordType"));
    EXPECT_EQ(QString("C:\\A"), question.value("Path"));
    EXPECT_EQ(false, question.value("DoOverwrite"));
    EXPECT_EQ(false, question.value("DoNotNotify"));
    EXPECT_EQ(true, question.value("FunctionDoNotNotifyEnabled"));
}

TEST_F(ExclusionImportExportTest, ImportedEntriesChangeThePageOnlyWhenTheyAddSomething)
{
    Open(MakeSettings({{u"C:\\A", true}}, {u"*.tmp"}, {u"exe"}));
    page->SetFilesTypeExclusionAction(1);
    page->OnSyncData(); // the page is clean again
    Answer(kAddImport, 1, {{"DoAddImport", true}});
    QSignalSpy changed(page.get(), SIGNAL(DataIsChanged()));
    QSignalSpy counts(page.get(), SIGNAL(ExclusionsListCountChanged()));
    const QString same = WriteFile("same.xml", MakeSettings({{u"C:\\A", true}}, {u"*.tmp"}));
    EXPECT_EQ(QString("Ok"), page->ImportExclusionPaths(same));
    EXPECT_EQ(0, changed.count());

    const QString more = WriteFile("more.xml", MakeSettings({{u"C:\\B", false}}, {u"*.tmp"}));
    EXPECT_EQ(QString("Ok"), page->ImportExclusionPaths(more));
    EXPECT_GE(changed.count(), 1);
    EXPECT_GE(counts.count(), 1);
    EXPECT_EQ(2, page->GetExclusionsFolderCount());
    // Replacing the list by the same entries changes nothing, whatever the
    // page's file-type filter; that filter is never imported.
    page->OnSyncData();
    changed.clear();
    Answer(kAddImport, 1, {{"DoAddImport", false}});
    const QString listed =
        WriteFile("listed.xml", MakeSettings({{u"C:\\A", true}, {u"C:\\B", false}}, {u"*.tmp"}));
    EXPECT_EQ(QString("Ok"), page->ImportExclusionPaths(listed));
    EXPECT_EQ(0, changed.count());
    EXPECT_EQ(QString("Ok"), page->ImportExclusionPaths(more));
    EXPECT_EQ(QString("exe"), page->GetFilesTypeExclusionTypes());
    const Settings& stored = Synced();
    EXPECT_EQ((Strings{"F- C:\\B", "M *.tmp"}), Describe(stored));
    EXPECT_TRUE(stored.isExtensionsExcluded);
    EXPECT_EQ(1u, stored.extensions.size());
}

TEST_F(ExclusionImportExportTest, ImportedEntriesAreChecked)
{
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Exclusions>\n"
                            "<Folders><Folder IsRecursive=\"true\">  </Folder>"
                            "<Folder IsRecursive=\"true\">C:\\Logs\\*.log</Folder>"
                            "<Folder IsRecursive=\"false\">C:\\Data</Folder>"
                            "<Folder>C:\\a?</Folder><Folder>*.tmp</Folder></Folders>\n"
                            "<FileMasks><FileMask></FileMask><FileMask>*.tmp</FileMask>"
                            "</FileMasks>\n</Exclusions>\n";
    testsupport::WriteFile(folder / "mends.xml", xml);
    Open(Settings());
    EXPECT_EQ(QString("Ok"),
              page->ImportExclusionPaths(QString::fromStdString(folder / "mends.xml")));
    EXPECT_EQ((Strings{"F- C:\\Data", "M *.tmp", "M C:\\Logs\\*.log", "M C:\\a?"}), Rows());
    const auto moved = services.host.Find("moved to the file masks");
    ASSERT_EQ(1u, moved.size());
    EXPECT_EQ(500u, moved[0].level);
    const auto dropped = services.host.Find("2 empty entries dropped");
    ASSERT_EQ(1u, dropped.size());
    EXPECT_EQ(500u, dropped[0].level);
}

TEST_F(ExclusionImportExportTest, TheReaderFollowsTheExtensionOfTheFileName)
{
    const Settings listed = MakeSettings({{u"C:\\A", true}}, {});
    const Settings file = MakeSettings({}, {u"*.x"});
    struct Case
    {
        std::string name;
        const char* result;
        Strings rows;
    };
    // An exclusion XML file under each name: only the XML reader reads it;
    // the legacy reader answers "core absent" here.
    const Case cases[] = {
        {"a.DAT", "InternalError", {"F+ C:\\A"}},
        {"b.dat", "InternalError", {"F+ C:\\A"}},
        {"x.y\\z", "Ok", {"F+ C:\\A", "M *.x"}},
        {"c.datx", "Ok", {"F+ C:\\A", "M *.x"}},
    };
    for (const Case& c : cases) {
        const QString path = WriteFile(c.name, file);
        Open(listed);
        Answer(kAddImport, 1, {{"DoAddImport", true}});
        QSignalSpy changed(page.get(), SIGNAL(DataIsChanged()));
        EXPECT_EQ(QString(c.result), page->ImportExclusionPaths(path)) << c.name;
        EXPECT_EQ(c.rows, Rows()) << c.name;
        EXPECT_EQ(c.rows.size() > 1, changed.count() > 0) << c.name;
    }
}

TEST_F(ExclusionImportExportTest, ReaderFailuresAreReported)
{
    Open(Settings());
    testsupport::WriteFile(folder / "broken.xml", "<Exclusions><Folders>");
    testsupport::WriteFile(folder / "other.xml", "<?xml version=\"1.0\"?><Other/>");
    EXPECT_EQ(QString("MediaError"),
              page->ImportExclusionPaths(QString::fromStdString(folder / "missing.xml")));
    EXPECT_EQ(QString("NotFound"),
              page->ImportExclusionPaths(QString::fromStdString(folder / "broken.xml")));
    EXPECT_EQ(QString("NotMatched"),
              page->ImportExclusionPaths(QString::fromStdString(folder / "other.xml")));
    EXPECT_EQ(0, Model()->rowCount());
    // An empty path does nothing.
    EXPECT_EQ(QString("Ok"), page->ImportExclusionPaths(QString()));
    EXPECT_TRUE(services.host.Traced(
        "FileExclusionListViewModel: ImportExclusionPaths canceled. Filepath is empty."));
}

TEST_F(ExclusionImportExportTest, ReadOnlyPageNeitherImportsNorAsks)
{
    const QString path = WriteFile("file.xml", MakeSettings({}, {u"*.x"}));
    Open(MakeSettings({{u"C:\\A", true}}, {}), true);
    Answer(kAddImport, 1, {{"DoAddImport", true}});
    EXPECT_EQ(QString("Ok"), page->ImportExclusionPaths(path));
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ((Strings{"F+ C:\\A"}), Rows());
}

TEST_F(ExclusionImportExportTest, ExportWritesTheListOrTheSelectedRows)
{
    const Settings listed =
        MakeSettings({{u"C:\\A", true}, {u"C:\\B", false}}, {u"*.tmp", u"*.bak"});
    struct Case
    {
        const char* name;
        std::vector<int> selected;
        int reply;
        bool onlySelected;
        Strings asked;
        Strings written; // empty: no file
    };
    const Case cases[] = {
        {"no selection", {}, 1, true, {}, {"F+ C:\\A", "F- C:\\B", "M *.tmp", "M *.bak"}},
        {"selected rows", {3, 1}, 1, true, {kIsSelected}, {"F- C:\\B", "M *.bak"}},
        {"all rows", {1}, 1, false, {kIsSelected}, {"F+ C:\\A", "F- C:\\B", "M *.tmp", "M *.bak"}},
        {"cancelled", {1}, 0, true, {kIsSelected}, {}},
    };
    int file = 0;
    for (const Case& c : cases) {
        Open(listed);
        opened.clear();
        Select(c.selected);
        Answer(kIsSelected, c.reply, {{"IsSelected", c.onlySelected}});
        const QString path = QString::fromStdString(folder / ("out" + std::to_string(++file)));
        EXPECT_EQ(QString("Ok"), page->ExportExclusionPaths(path)) << c.name;
        EXPECT_EQ(c.asked, OpenedIds()) << c.name;
        if (c.written.empty())
            EXPECT_NE(0, access(path.toUtf8().constData(), F_OK)) << c.name;
        else
            EXPECT_EQ(c.written, Describe(ReadFile(path))) << c.name;
    }
    // The page's current rows are written, not the profile's stored ones.
    Open(listed);
    Select({0});
    page->RemoveExclusionPaths();
    const QString edited = QString::fromStdString(folder / "edited.xml");
    EXPECT_EQ(QString("Ok"), page->ExportExclusionPaths(edited));
    EXPECT_EQ((Strings{"F- C:\\B", "M *.tmp", "M *.bak"}), Describe(ReadFile(edited)));
}

TEST_F(ExclusionImportExportTest, ExportOfNothingWritesNothing)
{
    Open(Settings());
    const QString path = QString::fromStdString(folder / "nothing.xml");
    EXPECT_EQ(QString("Ok"), page->ExportExclusionPaths(path));
    EXPECT_NE(0, access(path.toUtf8().constData(), F_OK));
    Open(MakeSettings({{u"C:\\A", true}}, {}));
    EXPECT_EQ(QString("Ok"), page->ExportExclusionPaths(QString()));
    EXPECT_TRUE(services.host.Traced(
        "FileExclusionListViewModel: ExportExclusionPaths canceled. File path is empty."));
    EXPECT_EQ(QString("MediaError"),
              page->ExportExclusionPaths(QString::fromStdString(folder / "no/such/folder.xml")));
}

} // namespace
