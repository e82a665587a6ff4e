// A widget that animates a pixmap strip: a row of square frames side by side,
// each as wide as the strip is high. It shows one frame at a time, centred,
// and steps to the next on a timer. At most one animation timer runs.
#pragma once

#include <designer/export.h>

#include <QPixmap>
#include <QRect>
#include <QWidget>

class VZM_DESIGNER_EXPORT QAnimatedImage : public QWidget
{
    Q_OBJECT
    Q_PROPERTY(QPixmap Pixmap READ GetPixmap WRITE SetPixmap NOTIFY PixmapChanged)
    Q_PROPERTY(int AnimationInterval READ GetAnimationInterval WRITE SetAnimationInterval NOTIFY
                   AnimationIntervalChanged)

public:
    explicit QAnimatedImage(QWidget* parent = nullptr);
    ~QAnimatedImage() override;

    // The frame's size, or minimumSizeHint() for a pixmap without a size.
    QSize sizeHint() const override;
    // Always 16 x 16.
    QSize minimumSizeHint() const override;

signals:
    void PixmapChanged();
    void AnimationIntervalChanged();
    // The tick of the animation timer.
    void OnAnimationTimer();

public slots:
    QPixmap GetPixmap();
    // Restarts from frame 0 on every call, also with the pixmap held.
    void SetPixmap(const QPixmap& value);
    int GetAnimationInterval();
    // Milliseconds per frame; 0 stops at the frame shown. Signals only when
    // the value changes.
    void SetAnimationInterval(const int& value);

protected slots:
    void Update();
    void UpdateData();
    void ResetAnimation();
    void NextFrame();

protected:
    void timerEvent(QTimerEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect GetCurrentPixmapFrame();
    QPoint GetPixmapPos();
    void StartAnimationTimer();
    void StopAnimationTimer();

    QPixmap m_pixmap;
    int m_animationInterval;
    QRect m_frameRect;
    int m_timerId;
    int m_frameCount;
    int m_currentFrame;
};
