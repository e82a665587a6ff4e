// What the six designer plug-ins answer Qt Designer and QUiLoader. A plug-in
// class derives from QObject first and from CustomWidgetFrame second, and
// declares the interface and the plug-in metadata itself:
//
//   class QFooPlugin : public QObject, public vzm::designer::CustomWidgetFrame<QFoo, false, 100,
//   100>
//   {
//       Q_OBJECT
//       Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetInterface")
//       Q_INTERFACES(QDesignerCustomWidgetInterface)
//   };
//
// moc then generates the library's two C exports, qt_plugin_instance (one
// object in a guarded pointer, a new one after it was deleted) and
// qt_plugin_query_metadata.
#pragma once

#include <QIcon>
#include <QString>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

namespace vzm::designer {

// "<ui language="c++">" with one widget whose class and name are `className`,
// placed at (0, 0) with the given size, the tool tip "Tool tip" and an empty
// what's-this; one element per line, indented by one blank per level.
inline QString WidgetTemplate(const QString& className, int width, int height)
{
    return QStringLiteral("<ui language=\"c++\">\n"
                          " <widget class=\"%1\" name=\"%1\">\n"
                          "  <property name=\"geometry\">\n"
                          "   <rect>\n"
                          "    <x>0</x>\n"
                          "    <y>0</y>\n"
                          "    <width>%2</width>\n"
                          "    <height>%3</height>\n"
                          "   </rect>\n"
                          "  </property>\n"
                          "  <property name=\"toolTip\">\n"
                          "   <string>Tool tip</string>\n"
                          "  </property>\n"
                          "  <property name=\"whatsThis\">\n"
                          "   <string></string>\n"
                          "  </property>\n"
                          " </widget>\n"
                          "</ui>\n")
        .arg(className)
        .arg(width)
        .arg(height);
}

// The header a form compiled by uic includes: the class name without its
// leading "Q", in lower case, with ".h".
inline QString IncludeFileFor(const QString& className)
{
    const QString bare = className.startsWith(QLatin1Char('Q')) ? className.mid(1) : className;
    return bare.toLower() + QStringLiteral(".h");
}

} // namespace vzm::designer

// The answers of a plug-in for `Widget`: name, the group "Custom Widgets",
// empty tool tip and what's-this, the include file, no icon, whether it is a
// container, a new widget owned by the caller, the initialised flag (the form
// editor is not used) and the widget template of `Width` x `Height`.
// codeTemplate() keeps the interface's default.
#define VZM_DESIGNER_CUSTOM_WIDGET(Widget, Container, Width, Height)                               \
public:                                                                                            \
    QString name() const override                                                                  \
    {                                                                                              \
        return QString::fromLatin1(Widget::staticMetaObject.className());                          \
    }                                                                                              \
    QString group() const override                                                                 \
    {                                                                                              \
        return QStringLiteral("Custom Widgets");                                                   \
    }                                                                                              \
    QString toolTip() const override                                                               \
    {                                                                                              \
        return QString();                                                                          \
    }                                                                                              \
    QString whatsThis() const override                                                             \
    {                                                                                              \
        return toolTip();                                                                          \
    }                                                                                              \
    QString includeFile() const override                                                           \
    {                                                                                              \
        return vzm::designer::IncludeFileFor(name());                                              \
    }                                                                                              \
    QIcon icon() const override                                                                    \
    {                                                                                              \
        return QIcon();                                                                            \
    }                                                                                              \
    bool isContainer() const override                                                              \
    {                                                                                              \
        return Container;                                                                          \
    }                                                                                              \
    QWidget* createWidget(QWidget* parent) override                                                \
    {                                                                                              \
        return new Widget(parent);                                                                 \
    }                                                                                              \
    bool isInitialized() const override                                                            \
    {                                                                                              \
        return m_initialized;                                                                      \
    }                                                                                              \
    void initialize(QDesignerFormEditorInterface*) override                                        \
    {                                                                                              \
        if (!m_initialized)                                                                        \
            m_initialized = true;                                                                  \
    }                                                                                              \
    QString domXml() const override                                                                \
    {                                                                                              \
        return vzm::designer::WidgetTemplate(name(), Width, Height);                               \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    bool m_initialized = false;
