// The Designer plug-in of QPushLineEdit.
#pragma once

#include "pushlineedit.h"

#include <designer/plugin_frame.h>

#include <QObject>

class QPushLineEditPlugin : public QObject, public QDesignerCustomWidgetInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetInterface")
    Q_INTERFACES(QDesignerCustomWidgetInterface)
    VZM_DESIGNER_CUSTOM_WIDGET(QPushLineEdit, false, 100, 100)
};
