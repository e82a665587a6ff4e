// A spin box whose editor always shows the current value: after every change
// of the editor's text the value is set again, so that text the spin box does
// not take as a value (an empty editor, a lone minus sign) is replaced at once.
// The locale's group separator cannot be typed.
#pragma once

#include <designer/export.h>

#include <QSpinBox>

class VZM_DESIGNER_EXPORT QSpinBoxEx : public QSpinBox
{
    Q_OBJECT

public:
    explicit QSpinBoxEx(QWidget* parent = nullptr);
    ~QSpinBoxEx() override;

public slots:
    void OnTextChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
