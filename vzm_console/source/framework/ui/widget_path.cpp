/*
 * Recurses up to the topmost parent first and appends names on the way back, so an unnamed child
 * of "main" gives "main\*".
 */
#include "framework/ui/widget_path.h"

#include <QWidget>

QString WidgetPath(const QWidget* widget)
{
    if (widget == nullptr)
        return QStringLiteral("*null*");
    const QString name =
        widget->objectName().isEmpty() ? QStringLiteral("*") : widget->objectName();
    const QWidget* parent = widget->parentWidget();
    if (parent == nullptr)
        return name;
    return WidgetPath(parent) + QLatin1Char('\\') + name;
}
