// The form dialog over the real formhost.so of the plug-in folder, the
// process's script engine and fixture forms of the test's own.
#include "framework/ui/views/form_dialog.h"
#include "framework/ui/views/form_view_creation.h"

#include "framework/tests/service_host_fixture.h"
#include "framework/ui/base/base_view_model.h"
#include "framework/ui/base/creation_parameters.h"
#include "framework/ui/base/tests/ui_test_support.h"
#include "framework/ui/qt_ui_loader.h"
#include "framework/ui/views/tests/views_test_support.h"
#include <testsupport/table_localizer.h>

#include <pyx/contracts.h>
#include <testsupport/temp_env.h>

#include <QFormLayout>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QSettings>
#include <QSizeGrip>

#include <boost/make_shared.hpp>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

namespace {

using framework::ui::FormDialog;

class Model : public QObject
{
    Q_OBJECT
signals:
    void ValidateInputData();
    void DataIsChanged();
    void ProcessLongOperationChanged();
    void IsDataValidChanged();
    void IsDataCompleteChanged();
public slots:
    void OnSyncData() {}
    void OnCommitChanges() {}
    void OnUpdateData() {}
    void OnFinishActivity() {}
};

// Creates a form dialog from a script, as a page does that opens a dialog.
class Maker : public QObject
{
    Q_OBJECT
public:
    std::function<void()> make;
    Q_INVOKABLE void Make() { make(); }
};

// A form with a localized label and a container for sub-forms; `top` adds
// properties to the top widget.
std::string Form(const std::string& name, const std::string& caption, const std::string& top = "")
{
    return R"(<ui version="4.0"><class>)" + name + R"(</class>
<widget class="QWidget" name=")" +
           name + R"(">)" + top + R"(
 <layout class="QVBoxLayout" name="layout_)" +
           name + R"(">
  <item><widget class="QLabel" name="label_)" +
           name + R"(">
   <property name="loc" stdset="0"><string>)" +
           caption + R"(</string></property>
  </widget></item>
  <item><widget class="QWidget" name="container_)" +
           name + R"("/></item>
 </layout>
</widget></ui>)";
}

class FormDialogTest : public ::testing::Test
{
protected:
    FormDialogTest()
    {
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                           QString::fromStdString(folder.Path()));
        const char* plugin = std::getenv("VZM_PLUGIN_DIR");
        framework::InitQtUiLoader(QString::fromUtf8(plugin ? plugin : "").toStdU16String());
        QImage icon(4, 4, QImage::Format_RGB32);
        icon.fill(Qt::red);
        icon.save(QString::fromStdString(folder / "icon.png"));
        Write("page.ui", Form("Page", "caption",
                              R"(<property name="windowTitle"><string>Page title</string></property>
<property name="windowIcon"><iconset><normaloff>)" +
                                  folder / "icon.png" + "</normaloff></iconset></property>"));
        Write("a.ui", Form("A", "sub"));
        Write("b.ui", Form("B", "sub"));
    }
    ~FormDialogTest() override { framework::FreeQtUiLoader(); }

    void Write(const std::string& name, const std::string& text)
    {
        testsupport::WriteFile(folder / name, text);
    }
    QString Path(const std::string& name) const { return QString::fromStdString(folder / name); }

    std::unique_ptr<FormDialog> MakeDialog(QVariantMap parameters = {},
                                           const std::string& source = "page.ui")
    {
        parameters.insert("source", Path(source));
        auto dialog = std::make_unique<FormDialog>(model, localizer, parameters,
                                                   boost::shared_ptr<framework::ui::IView>());
        dialog->setObjectName("FormWindow");
        dialog->Initialize();
        return dialog;
    }

    static QWidget* Shown(QWidget* container)
    {
        QWidget* shown = nullptr;
        for (const QVariant& item : container->property("loadedForms__").toList()) {
            auto* form = qobject_cast<QWidget*>(item.toMap().value("widget").value<QObject*>());
            if (form != nullptr && !form->isHidden()) {
                EXPECT_EQ(shown, nullptr) << "one form shown";
                shown = form;
            }
        }
        return shown;
    }

    viewtest::ScopedProcessorFilter filter;
    viewtest::ScopedScriptEngine scriptEngine;
    hosttest::ScopedEnvironmentService environment;
    vzm_test::ScopedBaseServices base;
    testsupport::TempFolder folder;
    testsupport::ScopedEnv config{"XDG_CONFIG_HOME", folder.Path()};
    boost::shared_ptr<Model> model = boost::make_shared<Model>();
    boost::shared_ptr<testsupport::TableLocalizer> table =
        boost::make_shared<testsupport::TableLocalizer>(
            std::map<std::u16string, std::u16string>{{u"caption", u"Caption"}, {u"sub", u"Sub"}});
    QSharedPointer<framework::QtLocalizer> localizer = testsupport::MakeQtLocalizer(table);
};

TEST_F(FormDialogTest, TheFormBecomesTheViewsContent)
{
    auto dialog = MakeDialog();
    EXPECT_STREQ(dialog->metaObject()->className(), "framework::ui::FormDialog");
    auto* label = dialog->findChild<QLabel*>("label_Page");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), "Caption") << "the widget tree was processed";
    EXPECT_EQ(label->parentWidget(), dialog.get()) << "the form's layout is the view's";
    EXPECT_EQ(dialog->layout()->objectName(), "layout_Page");
    EXPECT_EQ(dialog->windowTitle(), "Page title");
    EXPECT_FALSE(dialog->windowIcon().isNull());
}

TEST_F(FormDialogTest, ASourceThatLoadsNothingFailsTheCreation)
{
    for (const QVariantMap& parameters :
         {QVariantMap{{"source", Path("none.ui")}}, QVariantMap{}}) {
        FormDialog dialog(model, localizer, parameters, {});
        try {
            dialog.Initialize();
            ADD_FAILURE() << "a dialog without form";
        } catch (const code_contracts::InvariantViolationException& error) {
            const std::string text = error.what();
            EXPECT_NE(text.find("unexpected null pointer"), std::string::npos) << text;
            EXPECT_NE(text.find("'LoadUIForm(sourcePath, this)'"), std::string::npos) << text;
        }
    }
}

TEST_F(FormDialogTest, OnlyAResizeableWindowChangesItsSize)
{
    struct Case
    {
        QVariantMap parameters;
        bool grip;
    };
    for (const Case& c : {Case{{}, false}, Case{{{"resizeable", false}}, false},
                          Case{{{"resizeable", true}}, true}}) {
        auto dialog = MakeDialog(c.parameters);
        EXPECT_EQ(dialog->isSizeGripEnabled(), c.grip);
        EXPECT_EQ(dialog->layout()->sizeConstraint() == QLayout::SetFixedSize, !c.grip);
    }
}

TEST_F(FormDialogTest, SubFormsAreLoadedOncePerPathAndOneIsShown)
{
    auto dialog = MakeDialog();
    dialog->show();
    auto* container = dialog->findChild<QWidget*>("container_Page");
    ASSERT_NE(container, nullptr);
    ASSERT_EQ(container->layout(), nullptr);

    dialog->LoadForm(container, Path("a.ui"));
    auto* layout = qobject_cast<QFormLayout*>(container->layout());
    ASSERT_NE(layout, nullptr) << "a container without layout gets a form layout";
    EXPECT_EQ(layout->contentsMargins(), QMargins(0, 0, 0, 0));
    QWidget* a = Shown(container);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->findChild<QLabel*>("label_A")->text(), "Sub") << "the sub-form was processed";

    dialog->LoadForm(container, Path("b.ui"));
    QWidget* b = Shown(container);
    ASSERT_NE(b, nullptr);
    EXPECT_NE(a, b);
    dialog->LoadForm(container, Path("a.ui"));
    dialog->LoadForm(container, Path("a.ui"));
    EXPECT_EQ(Shown(container), a);
    EXPECT_EQ(layout->indexOf(b), -1) << "the hidden form is out of the layout";
    EXPECT_NE(layout->indexOf(a), -1);
    EXPECT_EQ(layout->count(), 1);
    EXPECT_FALSE(base.Traced("already in a layout"));
    EXPECT_EQ(container->property("loadedForms__").toList().size(), 2);
    EXPECT_EQ(container->layout(), layout) << "the container keeps its layout";

    dialog->LoadForm(nullptr, Path("a.ui"));
    EXPECT_EQ(container->property("loadedForms__").toList().size(), 2);
}

// A failed load leaves the page as it was; a form destroyed by a script is
// forgotten, never touched, and loaded again when asked for.
TEST_F(FormDialogTest, FailedLoadsAndDestroyedFormsKeepThePage)
{
    auto dialog = MakeDialog();
    dialog->show();
    auto* container = dialog->findChild<QWidget*>("container_Page");
    dialog->LoadForm(container, Path("a.ui"));
    QWidget* a = Shown(container);

    dialog->LoadForm(container, Path("none.ui"));
    EXPECT_EQ(Shown(container), a);
    EXPECT_TRUE(
        base.Traced("UI\tFormDialog: LoadForm: failed to load form: " + folder / "none.ui"));
    EXPECT_EQ(base.Find("FormDialog: LoadForm: failed")[0].level, 300u);

    dialog->LoadForm(container, Path("b.ui"));
    QPointer<QWidget> b = Shown(container);
    delete a;
    dialog->LoadForm(container, Path("b.ui"));
    EXPECT_EQ(Shown(container), b.data());
    EXPECT_EQ(container->property("loadedForms__").toList().size(), 1);
    dialog->LoadForm(container, Path("a.ui"));
    QWidget* again = Shown(container);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, b.data());
    EXPECT_EQ(container->property("loadedForms__").toList().size(), 2);
}

TEST_F(FormDialogTest, ADialogMadeWhileAnotherFormIsProcessedIsNotProcessed)
{
    Maker maker;
    std::unique_ptr<FormDialog> inner;
    maker.make = [&] { inner = MakeDialog({}, "page.ui"); };
    scriptEngine.service->AddContextObject("global.Maker", &maker);
    Write(
        "outer.ui",
        Form(
            "Outer", "caption",
            R"(<property name="initscript" stdset="0"><string>global.Maker.Make()</string></property>)"));
    auto outer = MakeDialog({}, "outer.ui");
    ASSERT_TRUE(inner);
    EXPECT_EQ(outer->findChild<QLabel*>("label_Outer")->text(), "Caption");
    EXPECT_EQ(inner->findChild<QLabel*>("label_Page")->text(), "");
    const auto found =
        base.Find("UI\tFormDialog: form not processed while another form is processed: FormWindow");
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].level, 500u);
}

// The framework's own view model has everything the view connects to.
TEST_F(FormDialogTest, TheFrameworksViewModelDrivesTheView)
{
    auto viewModel = boost::make_shared<framework::ui::BaseViewModel>(
        boost::make_shared<framework::ui::CreationParameters>());
    viewModel->Initialize();
    FormDialog dialog(viewModel, localizer, {{"source", Path("page.ui")}}, {});
    dialog.Initialize();
    dialog.SetReadonlyMode(true);
    EXPECT_TRUE(viewModel->GetIsReadOnly());
    viewModel->SetProcessLongOperation(true);
    EXPECT_TRUE(dialog.GetProcessLongOperation());
    viewModel->SetIsDataValid(false);
    EXPECT_FALSE(dialog.IsDataValid());
    viewModel->SetProcessLongOperation(false);
    EXPECT_FALSE(dialog.GetProcessLongOperation());
}

// What the view manager asks of the real creation.
TEST_F(FormDialogTest, TheViewCreationMakesAndSetsUpFormDialogs)
{
    framework::ui::FormViewCreation creation;
    const auto view =
        creation.CreateFormDialog(model, localizer, {{"source", Path("page.ui")}}, {});
    auto* dialog = dynamic_cast<FormDialog*>(view.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->GetContext(), model);
    creation.SetUpView(*view);
    EXPECT_EQ(dialog->findChild<QLabel*>("label_Page")->text(), "Caption");
    EXPECT_EQ(dialog->layout()->sizeConstraint(), QLayout::SetFixedSize);

    const auto missing =
        creation.CreateFormDialog(model, localizer, {{"source", Path("none.ui")}}, view);
    EXPECT_EQ(missing->GetParentView(), view);
    EXPECT_THROW(creation.SetUpView(*missing), code_contracts::InvariantViolationException);
    uitest::FakeView other(model);
    EXPECT_THROW(creation.SetUpView(other), code_contracts::RequireViolationException);
    // Without an installed localization there is no localizer to make.
    EXPECT_FALSE(creation.GetLocalizerFactory());
    EXPECT_THROW(creation.CreateLocalizer("page"), code_contracts::RequireViolationException);
}

} // namespace

#include "form_dialog_test.moc"
