// The Designer plug-in of QPlainTextEditEx.
#pragma once

#include "plaintexteditex.h"

#include <designer/plugin_frame.h>

#include <QObject>

// Offers QPlainTextEditEx to Designer through Qt's plug-in metadata, as a widget that holds no
// children and starts at 100 by 100.
class QPlainTextEditExPlugin : public QObject, public QDesignerCustomWidgetInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetInterface")
    Q_INTERFACES(QDesignerCustomWidgetInterface)
    VZM_DESIGNER_CUSTOM_WIDGET(QPlainTextEditEx, false, 100, 100)
};
