// Forms end to end, offscreen: a temporary plug-in folder's skin (this
// folder's test skin, the built common script and images drawn here) served
// by the real lexicon_host.so, a form built by the real formhost.so, and the
// script engine processing it: texts and tool tips in "en" and "ru", the
// "ru" image, two-way bindings, an enum combo box, and a tree view set up by
// "setmodel" with a localized column, sorted and filtered. The form runs in
// a view of the test's own and as the window the skin's main.ini describes,
// created by the view manager with the real view creation. Screenshots of
// both languages are kept in the folder of testsupport::ScreenshotFolder("forms_end_to_end").
#include "scriptfunctions/tests/script_functions_test.h"

#include "framework/localizer/tests/localization_fixture.h"
#include "framework/ui/base/base_view_model.h"
#include "framework/ui/base/creation_parameters.h"
#include "framework/ui/base/iview_manager.h"
#include "framework/ui/base/view_model_registry.h"
#include "framework/ui/qt_ui_loader.h"
#include "framework/ui/treemodel/tests/tree_model_test_support.h"
#include "framework/ui/view_manager.h"
#include "framework/ui/views/form_dialog.h"
#include "framework/ui/views/form_view_creation.h"
#include "scriptengineservice/script_engine_service.h"

#include <framework/localizer/localizer.h>
#include <framework/localizer/qt_localizer.h>
#include <framework/ui/treemodel/tree_model_base.h>
#include <treemodel/tree_proxy_model.h>

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmapCache>
#include <QSortFilterProxyModel>
#include <QTreeView>

#include <testsupport/screenshots.h>
#include <testsupport/temp_env.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

namespace services = framework::services;

const char* const kTestSkin = VZM_FORMS_TEST_SKIN;

// The view of the page: its texts with the view model as parameters.
class Page : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QObject* Localizer READ GetLocalizer)
public:
    Page(QObject* viewModel, const QString& scope)
        : m_viewModel(viewModel), m_localizer(new framework::QtLocalizer(scope))
    {
        m_localizer->setParent(this);
    }
    QObject* GetLocalizer() const { return m_localizer; }

public slots:
    QString Localize(const QString& key)
    {
        return m_localizer->Localize(key, {{"vm", QVariant::fromValue(m_viewModel)}});
    }

private:
    QObject* m_viewModel;
    framework::QtLocalizer* m_localizer;
};

// The window's view model as the view manager makes it: the framework's
// view model with the properties the form binds, the page fixture's enum
// among them.
class WindowViewModel : public framework::ui::BaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(QString text READ GetText WRITE SetText NOTIFY TextChanged)
    Q_PROPERTY(bool flag READ GetFlag WRITE SetFlag NOTIFY FlagChanged)
    Q_PROPERTY(scripttest::ViewModel::Mode mode READ GetMode WRITE SetMode NOTIFY ModeChanged)
public:
    using BaseViewModel::BaseViewModel;

    QString GetText() const { return m_text; }
    void SetText(const QString& value) { Change(m_text, value, &WindowViewModel::TextChanged); }
    bool GetFlag() const { return m_flag; }
    void SetFlag(bool value) { Change(m_flag, value, &WindowViewModel::FlagChanged); }
    scripttest::ViewModel::Mode GetMode() const { return m_mode; }
    void SetMode(scripttest::ViewModel::Mode value)
    {
        Change(m_mode, value, &WindowViewModel::ModeChanged);
    }

signals:
    void TextChanged();
    void FlagChanged();
    void ModeChanged();

private:
    template <class T> void Change(T& field, const T& value, void (WindowViewModel::*changed)())
    {
        if (field == value)
            return;
        field = value;
        emit(this->*changed)();
    }

    QString m_text;
    bool m_flag = false;
    scripttest::ViewModel::Mode m_mode = scripttest::ViewModel::Off;
};

// Makes the window's view model with the values the checks start from.
class WindowViewModelFactory : public framework::ui::IViewModelFactory
{
public:
    void Create(boost::shared_ptr<QObject>& viewModel,
                const boost::shared_ptr<framework::ui::CreationParameters>& parameters) override
    {
        made = boost::make_shared<WindowViewModel>(parameters);
        made->SetText("host-7");
        made->SetMode(scripttest::ViewModel::Manual);
        viewModel = made;
    }
    boost::shared_ptr<WindowViewModel> made;
};

// A 16 x 16 image of one colour, as PNG bytes: the form's image, told apart
// by language.
std::string Png(Qt::GlobalColor color)
{
    QImage image(16, 16, QImage::Format_ARGB32);
    image.fill(color);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

std::string ReadAll(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll().toStdString();
}

struct Expected
{
    const char* language;
    QString title;
    QString tip;
    QString flag;
    QString greeting;
    QStringList states; // the state column, rows in shown order
    Qt::GlobalColor image;
    QString nameHeader;
};

class FormsEndToEndTest : public localizertest::LocalizationTest
{
protected:
    void SetUp() override
    {
        LocalizationTest::SetUp();
        const QString source = QString::fromUtf8(kTestSkin) + "/resources";
        QDirIterator files(source, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            Write(QDir(source).relativeFilePath(path).toStdString(), ReadAll(path));
        }
        const QString built = QString::fromStdString(localizertest::PluginFolder()) +
                              "/skin/resources/neutral/decl/common/";
        Write("neutral/decl/common/scripts/common_script.js",
              ReadAll(built + "scripts/common_script.js"));
        Write("neutral/decl/common/images/ico_warning_16.png",
              ReadAll(built + "images/ico_warning_16.png"));
        Write("neutral/decl/images/flag.png", Png(Qt::red));
        Write("ru/decl/images/flag.png", Png(Qt::blue));
    }

    // The services of a page's processing in `language`, the list's rows
    // and the skin's screenshot folder; torn down in reverse by Stop.
    void Start(const char* language)
    {
        QPixmapCache::clear(); // pixmaps are cached by name across the runs
        Init(language);
        services::InitQtLocaliserWrapper(services::GetLocalizerFactory(),
                                         localizertest::W(m_skin.Path()));
        m_loader = framework::InitQtUiLoader(localizertest::W(localizertest::PluginFolder()));
        m_engine = services::InitScriptEngineService();
        m_engine->AddScript("/decl/common/scripts/common_script.js");
        m_engine->AddScript("/decl/scripts/e2e_page.js");
        QObject* root =
            uitest::Row("root", {uitest::Row("r0"), uitest::Row("r2"), uitest::Row("r1")});
        const char* states[] = {"on", "off", "on"};
        int i = 0;
        for (const QVariant& row : root->property("children").toList())
            row.value<QObject*>()->setProperty("state", states[i++]);
        m_rows = std::make_unique<framework::ui::TreeModelBase>(root);
        m_engine->AddContextObject("rows", m_rows.get());
    }

    void Stop()
    {
        m_engine.reset();
        services::FreeScriptEngineService();
        m_rows.reset();
        m_loader.reset();
        framework::FreeQtUiLoader();
        services::FreeQtLocaliserWrapper();
        services::FreeLocalization();
    }

    // The processed page shown in `view` over `viewModel` (text "host-7",
    // mode Manual at its processing): its texts, image, bindings both ways
    // and list; its screenshot is kept as <shot>_<language>.png.
    template <class ViewModel>
    void CheckPage(QWidget* view, ViewModel& viewModel, const Expected& expected,
                   const QString& shot)
    {
        EXPECT_EQ(view->findChild<QLabel*>("title")->text(), expected.title);
        auto* name = view->findChild<QLineEdit*>("name");
        EXPECT_EQ(name->toolTip(), expected.tip);
        auto* flag = view->findChild<QCheckBox*>("flag");
        EXPECT_EQ(flag->text(), expected.flag);
        EXPECT_EQ(view->findChild<QLabel*>("greeting")->text(), expected.greeting);
        auto* warning = view->findChild<QLabel*>("warning");
        const QPixmap warningImage = warning->pixmap(Qt::ReturnByValue);
        ASSERT_FALSE(warningImage.isNull());
        EXPECT_EQ(warningImage.toImage().pixel(2, 2), QColor(expected.image).rgb());

        // Both ways: the line edit, the check box (with the image shown
        // while it is checked) and the enum combo box.
        EXPECT_EQ(name->text(), "host-7");
        name->setText("host-8");
        EXPECT_EQ(viewModel.GetText(), "host-8");
        viewModel.SetText("host-7");
        EXPECT_EQ(name->text(), "host-7");
        EXPECT_FALSE(flag->isChecked());
        EXPECT_TRUE(warning->isHidden());
        flag->setChecked(true);
        EXPECT_TRUE(viewModel.GetFlag());
        EXPECT_FALSE(warning->isHidden());
        auto* mode = view->findChild<QComboBox*>("mode");
        ASSERT_EQ(mode->count(), 3);
        EXPECT_EQ(mode->currentText(), "Manual");
        mode->setCurrentIndex(2);
        EXPECT_EQ(viewModel.GetMode(), scripttest::ViewModel::Automatic);
        viewModel.SetMode(scripttest::ViewModel::Off);
        EXPECT_EQ(mode->currentIndex(), 0);

        // The list: sorted by name descending, the state in the language.
        auto* list = view->findChild<QTreeView*>("list");
        QAbstractItemModel* shown = list->model();
        // The views' own proxy, localizing the column that asks for it.
        ASSERT_NE(dynamic_cast<framework::ui::TreeProxyModel*>(shown), nullptr);
        QStringList names, shownStates;
        for (int row = 0; row < shown->rowCount(); ++row) {
            names << shown->index(row, 0).data().toString();
            shownStates << shown->index(row, 1).data().toString();
        }
        EXPECT_EQ(names, (QStringList{"r2", "r1", "r0"}));
        EXPECT_EQ(shownStates, expected.states);
        EXPECT_EQ(shown->headerData(0, Qt::Horizontal).toString(), expected.nameHeader);

        const QString folder =
            QString::fromStdString(testsupport::ScreenshotFolder("forms_end_to_end"));
        EXPECT_TRUE(
            view->grab().save(QStringLiteral("%1/%2_%3.png").arg(folder, shot, expected.language)));

        static_cast<QSortFilterProxyModel*>(shown)->setFilterFixedString("R1");
        EXPECT_EQ(shown->rowCount(), 1);
    }

    // The form loaded and processed into a view of the test's own.
    void RunPage(const Expected& expected)
    {
        SCOPED_TRACE(expected.language);
        Start(expected.language);
        {
            scripttest::ViewModel viewModel;
            viewModel.SetText("host-7");
            viewModel.SetMode(scripttest::ViewModel::Manual);
            Page page(&viewModel, "e2e");
            page.resize(420, 360);
            QWidget* form = m_loader->LoadUIForm("/decl/forms/e2e_page.ui", &page);
            ASSERT_NE(form, nullptr);
            form->resize(page.size());
            m_engine->ScriptWidgetRecursive(&page, &viewModel, form);
            page.show();
            CheckPage(&page, viewModel, expected, "page");
        }
        Stop();
    }

    // The window described in the test skin's main.ini, created by the view
    // manager with the real view creation: a form dialog over the window's
    // view model and the localizer of its scope.
    void RunWindow(const Expected& expected)
    {
        SCOPED_TRACE(expected.language);
        Start(expected.language);
        const auto previousCreation =
            framework::ui::SetViewCreation(boost::make_shared<framework::ui::FormViewCreation>());
        auto registry = boost::make_shared<framework::ui::ViewModelRegistry>();
        auto factory = boost::make_shared<WindowViewModelFactory>();
        registry->RegisterFactory("E2eWindow", factory);
        services::InitViewManager(
            registry, localizertest::W(m_skin.Path() + "/resources/neutral/decl/main.ini"));
        {
            const auto view = services::GetViewManager()->Create(
                "E2ePage", boost::make_shared<framework::ui::CreationParameters>());
            ASSERT_TRUE(view) << Traced("ViewManager: Failed to create window");
            auto* dialog = dynamic_cast<framework::ui::FormDialog*>(view.get());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->objectName(), "E2ePage");
            EXPECT_EQ(dialog->property("global.scope").toString(), "e2e");
            ASSERT_TRUE(factory->made);
            EXPECT_EQ(framework::ui::ExtractQtExtensionModel(view), factory->made);
            dialog->show();
            CheckPage(dialog, *factory->made, expected, "window");
            dialog->close();
        }
        services::FreeViewManager();
        framework::ui::SetViewCreation(previousCreation);
        Stop();
    }

    std::string Traced(const std::string& part)
    {
        std::string lines;
        for (const auto& line : m_base.Find(part))
            lines += line.text + "\n";
        return lines;
    }

    boost::shared_ptr<framework::IQtUiLoader> m_loader;
    boost::shared_ptr<services::IScriptEngineService> m_engine;
    std::unique_ptr<framework::ui::TreeModelBase> m_rows;
    testsupport::ScopedEnv m_config{"XDG_CONFIG_HOME", m_skin.Path()};
    uitest::ApplicationGuard m_application;
};

const Expected kEnglish{"en",
                        "Protection of host-7",
                        "The name of the protected host",
                        "Show the warning",
                        "Hello, host-7!",
                        QStringList{"Off", "On", "On"},
                        Qt::red,
                        "Name"};
const Expected kRussian{"ru",
                        u8"Защита: host-7",
                        u8"Имя защищаемого компьютера",
                        u8"Показывать предупреждение",
                        u8"Здравствуйте, host-7!",
                        QStringList{u8"Выключено", u8"Включено", u8"Включено"},
                        Qt::blue,
                        u8"Имя"};

TEST_F(FormsEndToEndTest, ThePageInEnglishAndRussian)
{
    RunPage(kEnglish);
    RunPage(kRussian);
}

TEST_F(FormsEndToEndTest, TheWindowThroughTheViewManagerInEnglishAndRussian)
{
    RunWindow(kEnglish);
    RunWindow(kRussian);
}

} // namespace

#include "forms_end_to_end_test.moc"
