#include "animatedimage.h"

#include <QPainter>
#include <QTimerEvent>

QAnimatedImage::QAnimatedImage(QWidget* parent)
    : QWidget(parent, Qt::WindowFlags()), m_animationInterval(100), m_frameRect(), m_timerId(0),
      m_frameCount(0), m_currentFrame(0)
{
    UpdateData();
    ResetAnimation();
    connect(this, &QAnimatedImage::PixmapChanged, this, &QAnimatedImage::Update);
    connect(this, &QAnimatedImage::AnimationIntervalChanged, this, &QAnimatedImage::ResetAnimation);
    connect(this, &QAnimatedImage::OnAnimationTimer, this, &QAnimatedImage::NextFrame);
}

QPixmap QAnimatedImage::GetPixmap()
{
    return m_pixmap;
}

void QAnimatedImage::SetPixmap(const QPixmap& value)
{
    m_pixmap = value;
    UpdateData();
    emit PixmapChanged();
}

int QAnimatedImage::GetAnimationInterval()
{
    return m_animationInterval;
}

void QAnimatedImage::SetAnimationInterval(const int& value)
{
    if (value == m_animationInterval)
        return;
    m_animationInterval = value;
    emit AnimationIntervalChanged();
}

void QAnimatedImage::Update()
{
    UpdateData();
    ResetAnimation();
}

void QAnimatedImage::UpdateData()
{
    const int w = m_pixmap.width();
    const int h = m_pixmap.height();
    m_frameRect = (w < 0 || h < 0) ? QRect() : QRect(0, 0, h, h);
    m_frameCount = m_frameRect.isEmpty() ? 0 : w / h;
    m_currentFrame = 0;
}

void QAnimatedImage::ResetAnimation()
{
    StopAnimationTimer();
    if (m_frameCount > 1 && m_animationInterval != 0) {
        m_currentFrame = 0;
        StartAnimationTimer();
    }
    update();
}

void QAnimatedImage::StartAnimationTimer()
{
    if (m_animationInterval != 0)
        m_timerId = startTimer(m_animationInterval);
}

void QAnimatedImage::StopAnimationTimer()
{
    if (m_timerId == 0)
        return;
    killTimer(m_timerId);
    m_timerId = 0;
}

void QAnimatedImage::NextFrame()
{
    ++m_currentFrame;
    if (m_currentFrame >= m_frameCount)
        m_currentFrame = 0;
    update();
}

void QAnimatedImage::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timerId && m_timerId != 0)
        emit OnAnimationTimer();
}

QRect QAnimatedImage::GetCurrentPixmapFrame()
{
    return m_frameRect.translated(m_currentFrame * m_frameRect.width(), 0);
}

QPoint QAnimatedImage::GetPixmapPos()
{
    if (m_frameRect.isEmpty())
        return QPoint(0, 0);
    const int side = m_frameRect.width();
    return QPoint((width() - side) / 2, (height() - side) / 2);
}

void QAnimatedImage::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    QPainter painter(this);
    painter.drawPixmap(GetPixmapPos(), m_pixmap, GetCurrentPixmapFrame());
}

QSize QAnimatedImage::sizeHint() const
{
    const int h = m_pixmap.height();
    if (m_pixmap.width() >= 0 && h >= 0)
        return QSize(h, h);
    return minimumSizeHint();
}

QSize QAnimatedImage::minimumSizeHint() const
{
    return QSize(16, 16);
}

QAnimatedImage::~QAnimatedImage() = default;
