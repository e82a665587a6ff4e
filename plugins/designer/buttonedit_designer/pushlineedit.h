// A line edit with a clickable pixmap, the button, drawn inside the edit at
// its left or right end. The button shows one pixmap while the edit is empty
// and another while it holds text, can be clicked only while the edit holds
// text, and announces a left press with Clicked(). The text margin on the
// button's side is widened by the button margin and the pixmap's width.
#pragma once

#include <designer/export.h>

#include <QCursor>
#include <QLineEdit>
#include <QMargins>
#include <QPixmap>

class QMouseEvent;

class VZM_DESIGNER_EXPORT QPushLineEdit : public QLineEdit
{
    Q_OBJECT
    Q_ENUMS(PixmapAlignment)
    Q_PROPERTY(
        int ButtonMargin READ GetButtonMargin WRITE SetButtonMargin NOTIFY ButtonMarginChanged)
    Q_PROPERTY(
        QPixmap EmptyPixmap READ GetEmptyPixmap WRITE SetEmptyPixmap NOTIFY EmptyPixmapChanged)
    Q_PROPERTY(QPixmap TextPixmap READ GetTextPixmap WRITE SetTextPixmap NOTIFY TextPixmapChanged)
    Q_PROPERTY(PixmapAlignment ButtonAlignment READ GetButtonAlignment WRITE SetButtonAlignment
                   NOTIFY ButtonAlignmentChanged)
    Q_PROPERTY(
        QCursor ButtonCursor READ GetButtonCursor WRITE SetButtonCursor NOTIFY ButtonCursorChanged)

public:
    // The button's side before the layout direction is applied.
    enum PixmapAlignment
    {
        AlignLeft = 0,
        AlignRight = 1
    };

    explicit QPushLineEdit(QWidget* parent = nullptr);
    ~QPushLineEdit() override;

signals:
    void Clicked();
    void ButtonMarginChanged();
    void EmptyPixmapChanged();
    void TextPixmapChanged();
    void ButtonAlignmentChanged();
    void ButtonCursorChanged();

public slots:
    // Signals on every call.
    void SetEmptyPixmap(const QPixmap& value);
    QPixmap GetEmptyPixmap();
    // Signals on every call.
    void SetTextPixmap(const QPixmap& value);
    QPixmap GetTextPixmap();
    // Signals on every call; takes effect at the next mouse move over the
    // button.
    void SetButtonCursor(const QCursor& value);
    QCursor GetButtonCursor();
    // Signals only when the value changes.
    void SetButtonMargin(int value);
    int GetButtonMargin();
    // Signals only when the value changes.
    void SetButtonAlignment(PixmapAlignment value);
    PixmapAlignment GetButtonAlignment();

protected slots:
    void Update();
    void UpdateTextMargin();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void Init();
    // The text pixmap while the edit holds text, else the empty pixmap.
    QPixmap GetPixmap();
    QSize GetButtonSize();
    QPoint GetButtonPos();
    QRect GetButtonRect();
    PixmapAlignment GetActualAlingment();
    // Both vertical edges of the button count; its top and bottom rows do not.
    bool IsMouseInButtonArea(const QMouseEvent* event);
    bool IsButtonClickable();
    Qt::LayoutDirection GetLayoutDirection();

    QPixmap m_emptyPixmap;
    QPixmap m_textPixmap;
    int m_buttonMargin;
    PixmapAlignment m_buttonAlignment;
    QCursor m_buttonCursor;
    QCursor m_savedCursor;
    int m_buttonState;
    QMargins m_savedTextMargins;
};
