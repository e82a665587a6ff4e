// A label that keeps a full text of its own and displays it elided to its
// width, shows the full text as a plain-text tool tip whenever the displayed
// text is shortened, plays an animated image while it has no text, and emits
// clicked() on a left click inside it. Its size hint is taken with word wrap
// switched off.
#pragma once

#include <designer/export.h>

#include <QLabel>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QUrl>

class QMovie;

class VZM_DESIGNER_EXPORT QLabelEx : public QLabel
{
    Q_OBJECT
    Q_PROPERTY(Qt::TextElideMode Elide READ GetElide WRITE SetElide NOTIFY ElideChanged)
    // Replaces QLabel's property: forms and scripts set the full text.
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString visibleText READ visibleText)
    Q_PROPERTY(
        QUrl AnimatedImage READ GetAnimatedImage WRITE SetAnimatedImage NOTIFY AnimatedImageChanged)

public:
    explicit QLabelEx(QWidget* parent = nullptr);
    ~QLabelEx() override;

    // With text: QLabel's size hint taken with word wrap switched off.
    QSize sizeHint() const override;

signals:
    void ElideChanged();
    void AnimatedImageChanged();
    void textChanged();
    void clicked();

public slots:
    Qt::TextElideMode GetElide();
    void SetElide(const Qt::TextElideMode& value);
    // The full text; hides QLabel::text(), which is the displayed text.
    QString text();
    void setText(const QString& value);
    // What the label displays.
    QString visibleText();
    QUrl GetAnimatedImage();
    void SetAnimatedImage(const QUrl& value);

protected slots:
    void Update();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void InitControl();
    // Plays the animated image while the full text is empty; a text stops
    // and deletes the movie.
    void UpdateAnimatedImage();
    void UpdateVisibleTextPosition();
    void UpdateToolTip();
    void UpdateSizeHintSize();
    bool IsTextItem() const;

    Qt::TextElideMode m_elide;
    QUrl m_animatedImage;
    QString m_fullText;
    QSize m_sizeHint;
    // The movie this label made; QLabel does not own the movies it shows.
    QPointer<QMovie> m_movie;
};
