// Widgets named in trace lines by the path of object names from the top.
#pragma once

#include <QString>

class QWidget;

// "*null*" for a null widget; otherwise the parent widget's path and "\"
// (when there is a parent widget), then the object name or "*" when empty.
QString WidgetPath(const QWidget* widget);
