// The Designer plug-in of QAnimatedImage.
#pragma once

#include "animatedimage.h"

#include <designer/plugin_frame.h>

#include <QObject>

class QAnimatedImagePlugin : public QObject, public QDesignerCustomWidgetInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QDesignerCustomWidgetInterface")
    Q_INTERFACES(QDesignerCustomWidgetInterface)
    VZM_DESIGNER_CUSTOM_WIDGET(QAnimatedImage, true, 16, 16)
};
