#include "exclusions_test_support.h"

#include <qt/viewmodels/exclusions/extensions_parser.h>

#include <QtTest/QSignalSpy>

#include <gtest/gtest.h>

namespace {

using exclusionstest::Describe;
using exclusionstest::ExclusionsPageTest;
using exclusionstest::MakeSettings;
using exclusionstest::Settings;
using exclusionstest::Texts;
using Strings = std::vector<std::string>;

Strings Tokens(const QString& text)
{
    Strings tokens;
    for (const QString& token : ui::detail::ParseExtensions(text))
        tokens.push_back(token.toStdString());
    return tokens;
}

class FileExclusionListTest : public ExclusionsPageTest
{
};

TEST_F(FileExclusionListTest, ExtensionTextParses)
{
    struct Case
    {
        QString text;
        Strings tokens;
    };
    const Case cases[] = {
        {"exe dll", {"exe", "dll"}},
        {"  exe \t\t dll   ", {"exe", "dll"}},
        {"\"my ext\" doc", {"my ext", "doc"}},
        {"a\tb", {"a", "b"}},
        {"\"a\tb\"", {"ab"}}, // control characters go, also inside quotes
        {"\"\" doc", {"doc"}},
        {"exe exe", {"exe", "exe"}}, // duplicates go when the page stores
        {QString("do") + QChar(0x01) + "c", {"doc"}},
        // Controls go before the text is split: none hides a quote.
        {QString("exe ") + QChar(0x01) + "\"tmp", {"exe"}}, // the quote stays unmatched
        {QString("exe ") + QChar(0x01) + "\"my tmp\"", {"exe", "my tmp"}},
        {QString(QChar(0x1B)) + "\"a b\"" + QChar(0x7) + "c", {"a b", "c"}},
        {QString("exe") + QChar(0x0B) + "dll" + QChar(0x0C) + "tmp", {"exe", "dll", "tmp"}},
        {QString("\"a") + QChar(0x0B) + "b\"", {"ab"}},
        {"", {}},
        {QString(), {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.tokens, Tokens(c.text)) << c.text.toStdString();
        // The text the page then shows reads back to the same list.
        EXPECT_EQ(Tokens(c.text),
                  Tokens(ui::detail::JoinExtensions(ui::detail::ParseExtensions(c.text))))
            << c.text.toStdString();
    }
}

TEST_F(FileExclusionListTest, UnmatchedQuoteKeepsTheTokensBeforeItAndTraces)
{
    EXPECT_EQ((Strings{"exe", "dll"}), Tokens("exe dll \"open doc"));
    const auto traced =
        services.host.Find("Failed to parse extension: exe dll \"open doc\nat pos: 8");
    ASSERT_EQ(1u, traced.size());
    EXPECT_EQ(300u, traced[0].level);
    EXPECT_EQ((Strings{"exe"}), Tokens("exe \""));
}

TEST_F(FileExclusionListTest, LoadShowsFoldersFirstAndExtensionsAsOneText)
{
    Settings settings =
        MakeSettings({{u"C:\\Data", true}, {u"D:\\Logs", false}}, {u"*.tmp", u"*.bak"},
                     {u"exe", u"", u"my doc", u"tab\tbed", u"dll"});
    settings.isExtensionsExcluded = true;
    settings.isCaseSensitive = true;
    Open(settings);
    EXPECT_EQ((Strings{"F+ C:\\Data", "F- D:\\Logs", "M *.tmp", "M *.bak"}), Rows());
    EXPECT_EQ(QString("exe \"my doc\" \"tab\tbed\" dll"), page->GetFilesTypeExclusionTypes());
    EXPECT_EQ(1, page->GetFilesTypeExclusionAction());
    EXPECT_TRUE(page->GetIsCaseSensitive());
    EXPECT_EQ(2, page->GetExclusionsFolderCount());
    EXPECT_EQ(2, page->GetExclusionsFileMaskCount());
    EXPECT_FALSE(page->GetDataIsDirty());
}

TEST_F(FileExclusionListTest, StoreWritesTheTextsTokensOnceEach)
{
    Open(MakeSettings({{u"C:\\Data", true}}, {u"*.tmp"}, {u"exe"}));
    page->SetFilesTypeExclusionTypes("  doc \"my doc\" doc exe \"\" \"tab\tbed\"");
    page->SetFilesTypeExclusionAction(1);
    const Settings& stored = Synced();
    EXPECT_EQ((Strings{"doc", "my doc", "exe", "tabbed"}), Texts(stored.extensions));
    EXPECT_TRUE(stored.isExtensionsExcluded);
    EXPECT_EQ((Strings{"F+ C:\\Data", "M *.tmp"}), Describe(stored));
}

TEST_F(FileExclusionListTest, UntouchedExtensionTextKeepsTheStoredExtensions)
{
    // "\"quoted" cannot be written in the text; "a\tb" would lose its tab.
    Open(MakeSettings({}, {u"*.tmp"}, {u"\"quoted", u"a\tb", u"exe", u"exe"}));
    EXPECT_EQ(QString("\"a\tb\" exe exe"), page->GetFilesTypeExclusionTypes());
    page->SetIsCaseSensitive(true); // another edit, so that the page stores
    EXPECT_EQ((Strings{"\"quoted", "a\tb", "exe", "exe"}), Texts(Synced().extensions));
    EXPECT_TRUE(profile->Get()->isCaseSensitive);
    // Once the text is edited it is what the profile gets.
    page->SetFilesTypeExclusionTypes("exe \"a b\"");
    EXPECT_EQ((Strings{"exe", "a b"}), Texts(Synced().extensions));
}

TEST_F(FileExclusionListTest, AddAndEditThroughTheExclusionPathWindow)
{
    Open(MakeSettings({{u"C:\\Data", true}}, {u"*.tmp"}));
    struct Case
    {
        const char* path;
        FileExclusionItemType::Type type;
        Strings rows;
        const char* trace;
    };
    const Case cases[] = {
        {" C:\\Data ",
         FileExclusionItemType::Folder,
         {"F+ C:\\Data", "M *.tmp"},
         "Add new exclusion failed: already exists"},
        {"   ",
         FileExclusionItemType::Folder,
         {"F+ C:\\Data", "M *.tmp"},
         "Add new exclusion failed: path is empty"},
        {"C:\\Data",
         FileExclusionItemType::FileMask,
         {"F+ C:\\Data", "M *.tmp", "M C:\\Data"},
         nullptr},
    };
    for (const Case& c : cases) {
        services.host.Clear();
        answers["ExclusionPath"] = [&c](QObject* model) {
            model->setProperty("Path", c.path);
            model->setProperty("ExclusionItemType", int(c.type));
            return 1;
        };
        page->AddExclusionPaths();
        EXPECT_EQ(c.rows, Rows()) << c.path;
        if (c.trace) {
            EXPECT_TRUE(services.host.Traced(c.trace)) << c.path;
        }
    }
    ASSERT_EQ(3u, opened.size());
    EXPECT_EQ(QString(), opened[0].properties.value("Path").toString());
    EXPECT_TRUE(opened[0].properties.value("IsRecursive").toBool());
    EXPECT_FALSE(opened[0].properties.value("ExclusionItemTypeReadOnly").toBool());
    EXPECT_EQ(QStringList{"C:\\Data"}, opened[0].properties.value("ReservedFolderPaths"));
    EXPECT_EQ(QStringList{"*.tmp"}, opened[0].properties.value("ReservedFilePaths"));
    EXPECT_EQ(2, page->GetExclusionsFileMaskCount());

    // Editing the folder to its own path is allowed: it is not reserved
    // against itself; the type is fixed while editing.
    opened.clear();
    Select({0});
    ASSERT_TRUE(page->GetExclusionsListEditEnabled());
    answers["ExclusionPath"] = [](QObject* model) {
        model->setProperty("IsRecursive", false);
        return 1;
    };
    page->EditExclusionPaths();
    ASSERT_EQ(1u, opened.size());
    EXPECT_TRUE(opened[0].properties.value("ExclusionItemTypeReadOnly").toBool());
    EXPECT_EQ(QStringList(), opened[0].properties.value("ReservedFolderPaths").toStringList());
    EXPECT_EQ((QStringList{"*.tmp", "C:\\Data"}),
              opened[0].properties.value("ReservedFilePaths").toStringList());
    EXPECT_EQ((Strings{"F- C:\\Data", "M *.tmp", "M C:\\Data"}), Rows());

    // A rejected window changes nothing.
    answers["ExclusionPath"] = [](QObject* model) {
        model->setProperty("Path", "E:\\Other");
        return 0;
    };
    page->EditExclusionPaths();
    page->AddExclusionPaths();
    EXPECT_EQ((Strings{"F- C:\\Data", "M *.tmp", "M C:\\Data"}), Describe(Synced()));
}

TEST_F(FileExclusionListTest, CountsFollowTheRowsAndAreAnnounced)
{
    Open(MakeSettings({{u"C:\\Data", true}}, {}));
    QSignalSpy counts(page.get(), SIGNAL(ExclusionsListCountChanged()));
    QSignalSpy changed(page.get(), SIGNAL(DataIsChanged()));
    answers["ExclusionPath"] = [](QObject* model) {
        model->setProperty("Path", "*.log");
        model->setProperty("ExclusionItemType", int(FileExclusionItemType::FileMask));
        return 1;
    };
    page->AddExclusionPaths();
    EXPECT_GE(counts.count(), 1);
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(1, page->GetExclusionsFolderCount());
    EXPECT_EQ(1, page->GetExclusionsFileMaskCount());
    EXPECT_EQ(0u, profile->Get()->excludeMasks.size()) << "written only when the page syncs";
    Select({0});
    page->RemoveExclusionPaths();
    EXPECT_EQ(0, page->GetExclusionsFolderCount());
    EXPECT_EQ(1, page->GetExclusionsFileMaskCount());
}

TEST_F(FileExclusionListTest, ButtonStates)
{
    struct Case
    {
        bool readOnly;
        std::vector<int> selected;
        bool add, edit, remove, import, exportEnabled;
    };
    const Case cases[] = {
        {false, {}, true, false, false, true, true},
        {false, {1}, true, true, true, true, true},
        {false, {0, 2}, true, false, true, true, true},
        {true, {}, false, false, false, false, true},
        {true, {1}, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        Open(MakeSettings({{u"C:\\Data", true}, {u"D:\\", false}}, {u"*.tmp"}), c.readOnly);
        Select(c.selected);
        const std::string label =
            std::string(c.readOnly ? "read-only, " : "") + std::to_string(c.selected.size());
        EXPECT_EQ(c.add, page->GetExclusionsListAddEnabled()) << label;
        EXPECT_EQ(c.edit, page->GetExclusionsListEditEnabled()) << label;
        EXPECT_EQ(c.remove, page->GetExclusionsListRemoveEnabled()) << label;
        EXPECT_EQ(c.import, page->GetExclusionsListImportEnabled()) << label;
        EXPECT_EQ(c.exportEnabled, page->GetExclusionsListExportEnabled()) << label;
    }
    // An empty list has nothing to export; a page that turns read-only
    // follows at once.
    Open(Settings());
    EXPECT_FALSE(page->GetExclusionsListExportEnabled());
    page->SetIsReadOnly(true);
    EXPECT_FALSE(page->GetExclusionsListAddEnabled());
    EXPECT_FALSE(page->GetExclusionsListImportEnabled());
}

TEST_F(FileExclusionListTest, ReadOnlyPageIgnoresTheListsDeleteAndInsertKeys)
{
    Open(MakeSettings({{u"C:\\Data", true}}, {u"*.tmp"}), true);
    Select({0, 1});
    Request("DeleteRequest");
    Request("InsertRequest");
    EXPECT_EQ((Strings{"F+ C:\\Data", "M *.tmp"}), Rows());
    EXPECT_TRUE(opened.empty());

    Open(MakeSettings({{u"C:\\Data", true}}, {u"*.tmp"}));
    Select({1});
    Request("DeleteRequest");
    EXPECT_EQ((Strings{"F+ C:\\Data"}), Rows());
}

TEST_F(FileExclusionListTest, RowOfUnknownTypeIsSkippedOnStore)
{
    Open(MakeSettings({{u"C:\\Data", true}}, {u"*.tmp"}));
    RowData(0)->setProperty("pathType", 5);
    page->SetIsCaseSensitive(true);
    EXPECT_EQ((Strings{"M *.tmp"}), Describe(Synced()));
    EXPECT_TRUE(services.host.Traced("ExclusionList: failed to add exclusion due to unknown type: "
                                     "5, path=\"C:\\Data\", isRecursive=1"));
}

TEST_F(FileExclusionListTest, ReloadShowsTheProfileAgain)
{
    Open(MakeSettings({{u"C:\\Data", true}}, {}));
    *profile->Get() = MakeSettings({}, {u"*.new"}, {u"new"});
    page->OnUpdateData();
    EXPECT_EQ((Strings{"M *.new"}), Rows());
    EXPECT_EQ(QString("new"), page->GetFilesTypeExclusionTypes());
    EXPECT_EQ(0, page->GetExclusionsFolderCount());
}

TEST_F(FileExclusionListTest, MissingProfileIsRefused)
{
    auto parameters = boost::make_shared<framework::ui::CreationParameters>();
    EXPECT_THROW(ui::FileExclusionListViewModel(parameters, nullptr), std::exception);
    boost::shared_ptr<QObject> made;
    ui::FileExclusionListViewModelFactory factory;
    EXPECT_THROW(factory.Create(made, parameters), std::exception);
}

} // namespace
