// The Designer plug-in of QLockingGroupBox.
#pragma once

#include "lockinggroupbox.h"

#include <designer/plugin_frame.h>

#include <QObject>

// QObject has to be the first base for moc, and Q_INTERFACES lets qobject_cast find the Designer
// interface on the plug-in.
class QLockingGroupBoxPlugin : public QObject, public QDesignerCustomWidgetInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetInterface")
    Q_INTERFACES(QDesignerCustomWidgetInterface)
    VZM_DESIGNER_CUSTOM_WIDGET(QLockingGroupBox, true, 100, 100)
};
