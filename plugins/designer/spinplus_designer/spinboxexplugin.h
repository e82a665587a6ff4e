// The Designer plug-in of QSpinBoxEx.
#pragma once

#include "spinboxex.h"

#include <designer/plugin_frame.h>

#include <QObject>

class QSpinBoxExPlugin : public QObject,
                         public vzm::designer::CustomWidgetFrame<QSpinBoxEx, false, 100, 100>
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetInterface")
    Q_INTERFACES(QDesignerCustomWidgetInterface)
};
