// The layout direction a designer widget places its parts by.
#pragma once

#include <QLocale>
#include <QWidget>
#include <QtGlobal>

namespace vzm::designer {

// The widget's layout direction, else its locale's text direction; when
// neither names a direction, "FAILED to get layout. Will use ltr" goes to the
// critical message output and the answer is left to right.
inline Qt::LayoutDirection EffectiveLayoutDirection(const QWidget& widget)
{
    const Qt::LayoutDirection own = widget.layoutDirection();
    if (own != Qt::LayoutDirectionAuto)
        return own;
    const Qt::LayoutDirection text = widget.locale().textDirection();
    if (text != Qt::LayoutDirectionAuto)
        return text;
    qCritical("FAILED to get layout. Will use ltr");
    return Qt::LeftToRight;
}

} // namespace vzm::designer
