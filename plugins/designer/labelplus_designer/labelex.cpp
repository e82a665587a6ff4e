#include "labelex.h"

#include <QEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QMovie>

QLabelEx::QLabelEx(QWidget* parent)
    : QLabel(parent, Qt::WindowFlags()), m_elide(Qt::ElideRight), m_sizeHint(-1, -1)
{
    InitControl();
}

QLabelEx::~QLabelEx()
{
    delete m_movie.data();
}

void QLabelEx::InitControl()
{
    connect(this, &QLabelEx::textChanged, this, &QLabelEx::Update);
    connect(this, &QLabelEx::ElideChanged, this, &QLabelEx::Update);
    connect(this, &QLabelEx::AnimatedImageChanged, this, &QLabelEx::Update);
}

Qt::TextElideMode QLabelEx::GetElide()
{
    return m_elide;
}

void QLabelEx::SetElide(const Qt::TextElideMode& value)
{
    if (value == m_elide)
        return;
    m_elide = value;
    emit ElideChanged();
}

QString QLabelEx::text()
{
    return m_fullText;
}

void QLabelEx::setText(const QString& value)
{
    if (value == m_fullText)
        return;
    m_fullText = value;
    emit textChanged();
}

QString QLabelEx::visibleText()
{
    return QLabel::text();
}

QUrl QLabelEx::GetAnimatedImage()
{
    return m_animatedImage;
}

void QLabelEx::SetAnimatedImage(const QUrl& value)
{
    if (value == m_animatedImage)
        return;
    m_animatedImage = value;
    emit AnimatedImageChanged();
}

bool QLabelEx::IsTextItem() const
{
    return !m_fullText.isEmpty();
}

void QLabelEx::Update()
{
    UpdateAnimatedImage();
    UpdateVisibleTextPosition();
    UpdateSizeHintSize();
}

void QLabelEx::UpdateAnimatedImage()
{
    const QString name = m_animatedImage.toString();
    QMovie* shown = movie();
    if (!IsTextItem() && shown && shown->fileName() == name && shown->isValid() &&
        shown->state() == QMovie::Running)
        return;

    // Displaying a text only takes a movie off the label; it would keep
    // running and decoding frames.
    QPointer<QMovie> foreign = shown != m_movie ? shown : nullptr;
    if (m_movie) {
        m_movie->stop();
        delete m_movie.data();
    }
    delete foreign.data();

    if (m_animatedImage.isEmpty() || IsTextItem())
        return;
    m_movie = new QMovie(this);
    m_movie->setFileName(name);
    setMovie(m_movie);
    m_movie->start();
}

void QLabelEx::UpdateVisibleTextPosition()
{
    QString visible;
    if (m_elide == Qt::ElideNone || wordWrap())
        visible = m_fullText;
    else
        visible = fontMetrics().elidedText(m_fullText, m_elide, width() - 2 * margin() + 2, 0);
    if (QLabel::text() == visible)
        return;
    QLabel::setText(visible);
    UpdateToolTip();
}

void QLabelEx::UpdateToolTip()
{
    if (QLabel::text() == m_fullText) {
        setToolTip(QString());
        return;
    }
    // The names shown come from outside: escaped, so that "<" and "&" show
    // as written and no markup (or image) is rendered.
    setToolTip(QStringLiteral("<p></p>") + m_fullText.toHtmlEscaped());
}

void QLabelEx::UpdateSizeHintSize()
{
    // Without word wrap QLabel's own hint is the one wanted, and QLabel
    // works it out when it is asked for; switching the wrap off and on
    // again would lay the label out twice for nothing.
    if (!wordWrap()) {
        m_sizeHint = QSize();
        return;
    }
    const bool blocked = blockSignals(true);
    const bool wrap = wordWrap();
    setWordWrap(false);
    m_sizeHint = QLabel::sizeHint();
    setWordWrap(wrap);
    blockSignals(blocked);
}

bool QLabelEx::event(QEvent* event)
{
    const bool result = QLabel::event(event);
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::ApplicationFontChange:
    case QEvent::LocaleChange:
    case QEvent::LanguageChange:
    case QEvent::Style:
    case QEvent::FontChange:
        UpdateSizeHintSize();
        break;
    default:
        break;
    }
    return result;
}

QSize QLabelEx::sizeHint() const
{
    if (!IsTextItem() || !wordWrap())
        return QLabel::sizeHint();
    // The wrap was switched on after the last text, font or size change.
    if (!m_sizeHint.isValid())
        const_cast<QLabelEx*>(this)->UpdateSizeHintSize();
    return m_sizeHint;
}

void QLabelEx::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
}

void QLabelEx::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->pos();
    if (event->button() == Qt::LeftButton && at.x() > 0 && at.x() < width() && at.y() > 0 &&
        at.y() < height())
        emit clicked();
    QLabel::mouseReleaseEvent(event);
}

void QLabelEx::paintEvent(QPaintEvent* event)
{
    UpdateVisibleTextPosition();
    QLabel::paintEvent(event);
}
