// The six plug-in libraries as Qt finds them: their answers to Designer,
// their metadata and exports, and forms loaded through QUiLoader.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QJsonObject>
#include <QPluginLoader>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QUiLoader>
#include <QXmlStreamReader>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <dlfcn.h>
#include <memory>

namespace {

// One plug-in library and the answers expected from it. The rows are the parameters of the
// PluginFrame tests and the list of widgets that the form loader must offer.
struct PluginCase
{
    // File name without folder and ".so"; it also ends the test name, so it must be unique in the
    // table.
    const char* library;
    const char* widget;
    const char* includeFile;
    bool container;
    // Width and height expected in the XML of domXml(), not the size of a created widget.
    QSize geometry;
};

// A further plug-in needs only a row here to go through the PluginFrame tests and the check of the
// available widgets.
const PluginCase kPlugins[] = {
    {"lockbox_designer", "QLockingGroupBox", "lockinggroupbox.h", true, {100, 100}},
    {"buttonedit_designer", "QPushLineEdit", "pushlineedit.h", false, {100, 100}},
    {"labelplus_designer", "QLabelEx", "labelex.h", false, {100, 100}},
    {"animimage_designer", "QAnimatedImage", "animatedimage.h", true, {16, 16}},
    {"textedit_designer", "QPlainTextEditEx", "plaintexteditex.h", false, {100, 100}},
    {"spinplus_designer", "QSpinBoxEx", "spinboxex.h", false, {100, 100}},
};

QString PluginsFolder()
{
    // The macro must expand to a string literal, since it is joined with the text after it. The
    // path stops above "designer" because QUiLoader appends that folder itself.
    return QStringLiteral(VZM_PLUGIN_DIR "/plugins");
}

QString LibraryPath(const PluginCase& c)
{
    // For "spinplus_designer" this gives "plugins/designer/spinplus_designer.so" below
    // VZM_PLUGIN_DIR; the file name has no "lib" prefix.
    return PluginsFolder() + QStringLiteral("/designer/") + QLatin1String(c.library) + ".so";
}

std::string PrintName(const testing::TestParamInfo<PluginCase>& info)
{
    // Googletest accepts only letters, digits and underscores here, which the library names keep
    // to. A failure then names the library instead of a row number.
    return info.param.library;
}

// What the widget template of domXml() holds.
struct WidgetTemplate
{
    QString language;
    QString widgetClass;
    QString widgetName;
    QSize geometry;
    QString toolTip;
    // Starts as false, so it turns true only if the template has a whatsThis string and that
    // string is empty. A template without the property fails the check.
    bool whatsThisEmpty = false;
};

// Walks the XML once and picks out the values by element name alone, without looking at the
// nesting. Elements it does not know are passed over, and a value that never appears keeps its
// default.
WidgetTemplate ParseTemplate(const QString& xml)
{
    WidgetTemplate parsed;
    QXmlStreamReader reader(xml);
    // Name of the property element opened last. A string element does not say what it belongs to,
    // so this tells the tool tip from the whatsThis text.
    QString property;
    while (!reader.atEnd()) {
        if (reader.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto name = reader.name();
        if (name == QLatin1String("ui")) {
            parsed.language = reader.attributes().value("language").toString();
        } else if (name == QLatin1String("widget")) {
            parsed.widgetClass = reader.attributes().value("class").toString();
            parsed.widgetName = reader.attributes().value("name").toString();
        } else if (name == QLatin1String("property")) {
            property = reader.attributes().value("name").toString();
        } else if (name == QLatin1String("width")) {
            // Width and height arrive as separate elements, so each sets its half of the size. A
            // missing one stays at -1, the default of QSize, and cannot match the table.
            parsed.geometry.setWidth(reader.readElementText().toInt());
        } else if (name == QLatin1String("height")) {
            parsed.geometry.setHeight(reader.readElementText().toInt());
        } else if (name == QLatin1String("string")) {
            const QString text = reader.readElementText();
            if (property == QLatin1String("toolTip"))
                parsed.toolTip = text;
            else if (property == QLatin1String("whatsThis"))
                parsed.whatsThisEmpty = text.isEmpty();
        }
    }
    // atEnd() is also true after a parse error, so the loop ends on malformed XML as well; this
    // check tells the two apart.
    EXPECT_FALSE(reader.hasError()) << reader.errorString().toStdString();
    return parsed;
}

// Loads the library of the current row for each test. The tests reach the plug-in either as a
// plain QObject or through the Designer interface.
class PluginFrame : public testing::TestWithParam<PluginCase>
{
protected:
    void SetUp() override
    {
        m_loader.setFileName(LibraryPath(GetParam()));
        // A fatal failure in SetUp makes googletest skip the test body, so the tests can rely on a
        // loaded library.
        ASSERT_TRUE(m_loader.load()) << m_loader.errorString().toStdString();
    }
    QObject* Instance() { return m_loader.instance(); }
    QDesignerCustomWidgetInterface* Interface()
    {
        // The cast yields null when the object does not declare the interface with Q_INTERFACES,
        // hence the null checks in the tests before they use the pointer.
        return qobject_cast<QDesignerCustomWidgetInterface*>(Instance());
    }

    QPluginLoader m_loader;
};

TEST_P(PluginFrame, Metadata)
{
    const QJsonObject meta = m_loader.metaData();
    EXPECT_EQ(meta.value("IID").toString(),
              QStringLiteral("org.qt-project.Qt.QDesignerCustomWidgetInterface"));
    // The metadata names the plug-in class and not the widget: the row of QSpinBoxEx expects
    // "QSpinBoxExPlugin".
    EXPECT_EQ(meta.value("className").toString(), QLatin1String(GetParam().widget) + "Plugin");
    // The loader compares major and minor version; moc leaves the patch out.
    EXPECT_EQ(meta.value("version").toInt(), QT_VERSION & 0xffff00);
#ifdef QT_NO_DEBUG
    // The flag comes from the build of the plug-in, the branch from the build of this test, so
    // both have to be built in the same mode.
    EXPECT_FALSE(meta.value("debug").toBool());
#else
    EXPECT_TRUE(meta.value("debug").toBool());
#endif
}

TEST_P(PluginFrame, Answers)
{
    const PluginCase& c = GetParam();
    QDesignerCustomWidgetInterface* plugin = Interface();
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->name(), QLatin1String(c.widget));
    EXPECT_EQ(plugin->group(), QStringLiteral("Custom Widgets"));
    EXPECT_TRUE(plugin->toolTip().isEmpty());
    EXPECT_TRUE(plugin->whatsThis().isEmpty());
    EXPECT_EQ(plugin->includeFile(), QLatin1String(c.includeFile));
    EXPECT_TRUE(plugin->icon().isNull());
    EXPECT_EQ(plugin->isContainer(), c.container);
    EXPECT_TRUE(plugin->codeTemplate().isEmpty());

    const WidgetTemplate parsed = ParseTemplate(plugin->domXml());
    EXPECT_EQ(parsed.language, QStringLiteral("c++"));
    EXPECT_EQ(parsed.widgetClass, QLatin1String(c.widget));
    // The template uses the class name as the object name too, so both attributes are compared
    // with the same field.
    EXPECT_EQ(parsed.widgetName, QLatin1String(c.widget));
    EXPECT_EQ(parsed.geometry, c.geometry);
    EXPECT_EQ(parsed.toolTip, QStringLiteral("Tool tip"));
    EXPECT_TRUE(parsed.whatsThisEmpty);
    EXPECT_TRUE(plugin->domXml().endsWith("</ui>\n"));
}

TEST_P(PluginFrame, CreatesItsWidget)
{
    QDesignerCustomWidgetInterface* plugin = Interface();
    ASSERT_NE(plugin, nullptr);
    QWidget parent;
    // The parent owns this widget and deletes it at the end of the test.
    QWidget* child = plugin->createWidget(&parent);
    ASSERT_NE(child, nullptr);
    EXPECT_STREQ(child->metaObject()->className(), GetParam().widget);
    EXPECT_EQ(child->parentWidget(), &parent);

    // Without a parent nobody else deletes the widget, so the test takes ownership.
    std::unique_ptr<QWidget> alone(plugin->createWidget(nullptr));
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(alone->parentWidget(), nullptr);
    EXPECT_STREQ(alone->metaObject()->className(), GetParam().widget);
}

TEST_P(PluginFrame, MetacastAnswers)
{
    QObject* object = Instance();
    ASSERT_NE(object, nullptr);
    QDesignerCustomWidgetInterface* plugin = Interface();
    const QByteArray own = QByteArray(GetParam().widget) + "Plugin";
    EXPECT_EQ(object->qt_metacast(own.constData()), object);
    // The interface is the second base class, so its address inside the object differs from that
    // of the object. That is why the result is compared with plugin here, and with object for the
    // class itself and QObject.
    EXPECT_EQ(object->qt_metacast("QDesignerCustomWidgetInterface"), plugin);
    EXPECT_EQ(object->qt_metacast(QDesignerCustomWidgetInterface_iid), plugin);
    EXPECT_EQ(object->qt_metacast("QObject"), object);
    EXPECT_EQ(object->qt_metacast("QWidget"), nullptr);
    EXPECT_EQ(object->qt_metacast("NoSuchClass"), nullptr);
    EXPECT_STREQ(object->metaObject()->className(), own.constData());
    // Equal counts show that the plug-in class adds no signals, slots, invokable methods or
    // properties to those of QObject.
    EXPECT_EQ(object->metaObject()->methodCount(), QObject::staticMetaObject.methodCount());
    EXPECT_EQ(object->metaObject()->propertyCount(), QObject::staticMetaObject.propertyCount());
}

TEST_P(PluginFrame, InstanceIsOneGuardedObject)
{
    void* handle = dlopen(LibraryPath(GetParam()).toLocal8Bit().constData(), RTLD_NOW);
    ASSERT_NE(handle, nullptr) << dlerror();
    using Instance = QObject* (*)();
    // This is the function that Q_PLUGIN_METADATA exports. Calling it directly tests the library's
    // own handling of the instance, without QPluginLoader in between.
    auto instance = reinterpret_cast<Instance>(dlsym(handle, "qt_plugin_instance"));
    ASSERT_NE(instance, nullptr);

    QObject* first = instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(instance(), first);
    EXPECT_EQ(first->parent(), nullptr);
    // The library keeps its instance in a guarded pointer that becomes null on deletion, so the
    // next call must create a new object instead of returning a dangling address.
    delete first;

    QPointer<QObject> second = instance();
    ASSERT_FALSE(second.isNull());
    EXPECT_EQ(instance(), second.data());
    auto* plugin = qobject_cast<QDesignerCustomWidgetInterface*>(second.data());
    ASSERT_NE(plugin, nullptr);
    // The new object starts uninitialized. Designer's form editor may be null here, and a second
    // initialize() must leave the state as it is.
    EXPECT_FALSE(plugin->isInitialized());
    plugin->initialize(nullptr);
    EXPECT_TRUE(plugin->isInitialized());
    plugin->initialize(nullptr);
    EXPECT_TRUE(plugin->isInitialized());
    EXPECT_EQ(plugin->name(), QLatin1String(GetParam().widget));
    // Gives back only the reference taken by dlopen above; the fixture's loader still holds the
    // library.
    dlclose(handle);
}

// Runs the five PluginFrame tests for each of the six rows, 30 tests in all, with names such as
// "Table/PluginFrame.Answers/spinplus_designer".
INSTANTIATE_TEST_SUITE_P(Table, PluginFrame, testing::ValuesIn(kPlugins), PrintName);

// QUiLoader looks in every library path plus "/designer"; the console adds
// its "plugins" folder to the library paths.
class FormLoading : public testing::Test
{
protected:
    // QUiLoader reads the library paths in its constructor. This runs before the first fixture,
    // and with it m_loader, is created; a path added later would not be searched.
    static void SetUpTestSuite() { QCoreApplication::addLibraryPath(PluginsFolder()); }

    // The widget gets no parent, so the caller owns it. Failures are recorded without ending the
    // test, because ASSERT cannot be used in a function that returns a value; callers check for
    // null themselves.
    std::unique_ptr<QWidget> Load(const char* form)
    {
        QFile file(QStringLiteral(VZM_DESIGNER_FORMS_DIR "/") + QLatin1String(form));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << form;
        std::unique_ptr<QWidget> widget(m_loader.load(&file));
        EXPECT_NE(widget, nullptr) << m_loader.errorString().toStdString();
        return widget;
    }

    QUiLoader m_loader;
};

// The lock button of `box`: the flat checkable push button beside it.
QPushButton* LockOf(const QWidget* box)
{
    // The lock is a sibling of the box and not its child, so the search starts at the parent,
    // which the box must have.
    const QWidget* owner = box->parentWidget();
    // Direct children only: a deeper search could find the lock of a box nested further down. If
    // several boxes share a parent, the first lock found is returned.
    for (QPushButton* button :
         owner->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (button->isFlat() && button->isCheckable())
            return button;
    }
    return nullptr;
}

TEST_F(FormLoading, AvailableWidgetsHoldTheSix)
{
    // The list also holds Qt's own widgets, so the test asks for each name instead of comparing
    // the lists.
    const QStringList available = m_loader.availableWidgets();
    for (const PluginCase& c : kPlugins)
        EXPECT_TRUE(available.contains(QLatin1String(c.widget))) << c.widget;
}

TEST_F(FormLoading, AllWidgetsWithTheirProperties)
{
    // Both forms must yield the same property values; only the side on which the lock sits depends
    // on the layout direction.
    for (const char* form : {"all_widgets.ui", "all_widgets_rtl.ui"}) {
        SCOPED_TRACE(form);
        std::unique_ptr<QWidget> top = Load(form);
        ASSERT_NE(top, nullptr);
        top->show();
        // Lets pending layout and show events run, so that the positions read below are final.
        QCoreApplication::processEvents();

        QWidget* box = top->findChild<QWidget*>("lockBox");
        ASSERT_NE(box, nullptr);
        EXPECT_STREQ(box->metaObject()->className(), "QLockingGroupBox");
        // Properties are read by name through the meta-object, since the test includes none of the
        // widget headers.
        EXPECT_FALSE(box->property("LockingCheckState").toBool());
        EXPECT_EQ(box->property("LockingSize").toSize(), QSize(14, 14));
        EXPECT_EQ(box->property("LockingSpacingH").toInt(), 6);
        EXPECT_EQ(box->property("LockingSpacingV").toInt(), 2);
        EXPECT_EQ(box->property("LockingCursor").value<QCursor>().shape(), Qt::CrossCursor);
        EXPECT_EQ(box->property("LockingToolTip").toString(), QStringLiteral("Lock the setting"));
        EXPECT_FALSE(box->property("LockingIcon").value<QIcon>().isNull());
        QPushButton* lock = LockOf(box);
        ASSERT_NE(lock, nullptr);
        EXPECT_TRUE(lock->isVisible());
        const bool rtl = top->layoutDirection() == Qt::RightToLeft;
        // The lock is 14 wide and keeps a gap of 6 to the side edge of the box. For a box at x 10
        // with width 200 it starts at 10 + 200 - 14 - 6 = 190, or at 10 + 6 = 16 from right to
        // left.
        const int x = rtl ? box->x() + 6 : box->x() + box->width() - 14 - 6;
        EXPECT_EQ(lock->geometry(), QRect(x, box->y() + 2, 14, 14));

        QWidget* edit = top->findChild<QWidget*>("searchEdit");
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->property("ButtonMargin").toInt(), 4);
        EXPECT_EQ(edit->property("ButtonAlignment").toInt(), 1);
        EXPECT_EQ(edit->property("TextPixmap").value<QPixmap>().size(), QSize(16, 16));
        EXPECT_EQ(edit->property("EmptyPixmap").value<QPixmap>().size(), QSize(16, 16));
        EXPECT_EQ(edit->property("ButtonCursor").value<QCursor>().shape(), Qt::CrossCursor);

        QWidget* label = top->findChild<QWidget*>("statusLabel");
        ASSERT_NE(label, nullptr);
        // The angle brackets and the ampersand must arrive as plain characters after the form's
        // XML is read.
        EXPECT_EQ(label->property("text").toString(),
                  QStringLiteral("Connected to the integration server <main> & its tenants"));
        EXPECT_EQ(label->property("Elide").toInt(), int(Qt::ElideMiddle));
        // Only the end of the URL is compared, which leaves open the folder it was resolved
        // against.
        EXPECT_TRUE(label->property("AnimatedImage").toUrl().toString().endsWith("loading.gif"));

        QWidget* spinner = top->findChild<QWidget*>("spinner");
        ASSERT_NE(spinner, nullptr);
        EXPECT_EQ(spinner->property("Pixmap").value<QPixmap>().size(), QSize(128, 16));
        EXPECT_EQ(spinner->property("AnimationInterval").toInt(), 80);

        QWidget* ports = top->findChild<QWidget*>("portsEdit");
        ASSERT_NE(ports, nullptr);
        EXPECT_EQ(ports->property("RegExpValidator").toString(), QStringLiteral("\\d*"));
        EXPECT_EQ(ports->property("plainText").toString(), QStringLiteral("8080"));

        QWidget* spin = top->findChild<QWidget*>("intervalSpin");
        ASSERT_NE(spin, nullptr);
        EXPECT_STREQ(spin->metaObject()->className(), "QSpinBoxEx");
        EXPECT_EQ(spin->property("value").toInt(), 75);
    }
}

TEST_F(FormLoading, LocksSitAtTheCornersInsideContainers)
{
    std::unique_ptr<QWidget> top = Load("lockbox_containers.ui");
    ASSERT_NE(top, nullptr);
    top->show();
    QCoreApplication::processEvents();
    const struct
    {
        const char* box;
        bool atTheRight;
    } cases[] = {{"boxInTab", true}, {"boxInScroll", true}, {"boxInGroup", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        QWidget* box = top->findChild<QWidget*>(c.box);
        ASSERT_NE(box, nullptr);
        QPushButton* lock = LockOf(box);
        ASSERT_NE(lock, nullptr);
        EXPECT_TRUE(lock->isVisible());
        // Here the lock is 16 by 16 with a side gap of 10 and none above. A box at x 0 with width
        // 200 has it at 200 - 16 - 10 = 174, or at 10 when it sits on the left.
        const int x = c.atTheRight ? box->x() + box->width() - 16 - 10 : box->x() + 10;
        EXPECT_EQ(lock->geometry(), QRect(x, box->y(), 16, 16));
    }
    // An unchecked outer group disables its children, the lock included,
    // while the lock of a box whose own parent is enabled stays usable.
    auto* outer = top->findChild<QGroupBox*>("outerBox");
    ASSERT_NE(outer, nullptr);
    outer->setChecked(false);
    EXPECT_FALSE(LockOf(top->findChild<QWidget*>("boxInGroup"))->isEnabled());
    EXPECT_TRUE(LockOf(top->findChild<QWidget*>("boxInTab"))->isEnabled());
}

} // namespace
