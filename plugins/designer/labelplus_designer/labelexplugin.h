// The Designer plug-in of QLabelEx.
#pragma once

#include "labelex.h"

#include <designer/plugin_frame.h>

#include <QObject>

// Qt Designer accepts the plug-in by its IID string, which has to stay that of
// QDesignerCustomWidgetInterface, letter for letter.
class QLabelExPlugin : public QObject, public QDesignerCustomWidgetInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetInterface")
    Q_INTERFACES(QDesignerCustomWidgetInterface)
    VZM_DESIGNER_CUSTOM_WIDGET(QLabelEx, false, 100, 100)
};
