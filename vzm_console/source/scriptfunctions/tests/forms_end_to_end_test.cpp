// Forms end to end, offscreen: a temporary plug-in folder's skin (this
// folder's test skin, the built common script and images drawn here) served
// by the real lexicon_host.so, a form built by the real formhost.so, and the
// script engine processing it: texts and tool tips in "en" and "ru", the
// "ru" image, two-way bindings, an enum combo box, and a tree view set up by
// "setmodel" with a localized column, sorted and filtered. Screenshots of
// both languages are kept in <build>/screenshots/forms_end_to_end/.
#include "scriptfunctions/tests/script_functions_test.h"

#include "framework/localizer/tests/localization_fixture.h"
#include "framework/ui/qt_ui_loader.h"
#include "framework/ui/treemodel/tests/tree_model_test_support.h"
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

#include <gtest/gtest.h>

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

// Stands in for the views' proxy: cells whose role 34 is true show the
// page's text of their value.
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

    void RunPage(const Expected& expected)
    {
        SCOPED_TRACE(expected.language);
        QPixmapCache::clear(); // pixmaps are cached by name across the two runs
        Init(expected.language);
        services::InitQtLocaliserWrapper(services::GetLocalizerFactory(),
                                         localizertest::W(m_skin.Path()));
        auto loader = framework::InitQtUiLoader(localizertest::W(localizertest::PluginFolder()));
        auto engine = services::InitScriptEngineService();
        engine->AddScript("/decl/common/scripts/common_script.js");
        engine->AddScript("/decl/scripts/e2e_page.js");

        scripttest::ViewModel viewModel;
        viewModel.SetText("host-7");
        viewModel.SetMode(scripttest::ViewModel::Manual);
        QObject* root =
            uitest::Row("root", {uitest::Row("r0"), uitest::Row("r2"), uitest::Row("r1")});
        const char* states[] = {"on", "off", "on"};
        int i = 0;
        for (const QVariant& row : root->property("children").toList())
            row.value<QObject*>()->setProperty("state", states[i++]);
        framework::ui::TreeModelBase rows(root);
        engine->AddContextObject("rows", &rows);
        {
            Page page(&viewModel, "e2e");
            page.resize(420, 360);
            QWidget* form = loader->LoadUIForm("/decl/forms/e2e_page.ui", &page);
            ASSERT_NE(form, nullptr);
            form->resize(page.size());
            engine->ScriptWidgetRecursive(&page, &viewModel, form);
            page.show();

            EXPECT_EQ(form->findChild<QLabel*>("title")->text(), expected.title);
            auto* name = form->findChild<QLineEdit*>("name");
            EXPECT_EQ(name->toolTip(), expected.tip);
            auto* flag = form->findChild<QCheckBox*>("flag");
            EXPECT_EQ(flag->text(), expected.flag);
            EXPECT_EQ(form->findChild<QLabel*>("greeting")->text(), expected.greeting);
            auto* warning = form->findChild<QLabel*>("warning");
            ASSERT_NE(warning->pixmap(), nullptr);
            EXPECT_EQ(warning->pixmap()->toImage().pixel(2, 2), QColor(expected.image).rgb());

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
            auto* mode = form->findChild<QComboBox*>("mode");
            ASSERT_EQ(mode->count(), 3);
            EXPECT_EQ(mode->currentText(), "Manual");
            mode->setCurrentIndex(2);
            EXPECT_EQ(viewModel.GetMode(), scripttest::ViewModel::Automatic);
            viewModel.SetMode(scripttest::ViewModel::Off);
            EXPECT_EQ(mode->currentIndex(), 0);

            // The list: sorted by name descending, the state in the language.
            auto* list = form->findChild<QTreeView*>("list");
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

            const QString folder = QString::fromStdString(localizertest::PluginFolder()) +
                                   "/../screenshots/forms_end_to_end";
            QDir().mkpath(folder);
            EXPECT_TRUE(
                page.grab().save(QStringLiteral("%1/page_%2.png").arg(folder, expected.language)));

            static_cast<QSortFilterProxyModel*>(shown)->setFilterFixedString("R1");
            EXPECT_EQ(shown->rowCount(), 1);
        }
        engine.reset();
        services::FreeScriptEngineService();
        loader.reset();
        framework::FreeQtUiLoader();
        services::FreeQtLocaliserWrapper();
        services::FreeLocalization();
    }

    uitest::ApplicationGuard m_application;
};

TEST_F(FormsEndToEndTest, ThePageInEnglishAndRussian)
{
    RunPage({"en", "Protection of host-7", "The name of the protected host", "Show the warning",
             "Hello, host-7!", QStringList{"Off", "On", "On"}, Qt::red, "Name"});
    RunPage({"ru", u8"Защита: host-7", u8"Имя защищаемого компьютера",
             u8"Показывать предупреждение", u8"Здравствуйте, host-7!",
             QStringList{u8"Выключено", u8"Включено", u8"Включено"}, Qt::blue, u8"Имя"});
}

} // namespace

#include "forms_end_to_end_test.moc"
