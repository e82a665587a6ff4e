#include "spinboxex.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

namespace {

// One flag for every spin box of the process: true while any of them
// rewrites its editor.
bool g_rewritingEditor = false;

} // namespace

QSpinBoxEx::QSpinBoxEx(QWidget* parent) : QSpinBox(parent)
{
    connect(lineEdit(), &QLineEdit::textChanged, this, &QSpinBoxEx::OnTextChanged);
}

void QSpinBoxEx::OnTextChanged()
{
    if (g_rewritingEditor)
        return;
    g_rewritingEditor = true;
    setValue(value());
    g_rewritingEditor = false;
}

void QSpinBoxEx::keyPressEvent(QKeyEvent* event)
{
    if (event && QChar(char16_t(event->key())) == locale().groupSeparator())
        return;
    QAbstractSpinBox::keyPressEvent(event);
}

QSpinBoxEx::~QSpinBoxEx() = default;
