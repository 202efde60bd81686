// Graph window panel and drawing surface.
#include "app/graphwindow.h"

#include <QEvent>
#include <QLabel>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QToolButton>

void NotifyingWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (onResize)
        onResize();
}

QString ElidedLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void ElidedLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(),
                          QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), shownText(), foregroundRole());
}

QRect SliderScrollBar::sliderRect() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    return style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
}

void SliderScrollBar::sliderChange(SliderChange change)
{
    const int before = m_shownValue;
    m_shownValue = value();
    // At an end an arrow changes state; anything but a value change may change everything.
    if (change != SliderValueChange || atEnd(before) || atEnd(value()) || m_shownSlider.isNull() ||
        isSliderDown()) {
        QScrollBar::sliderChange(change);
        return;
    }
    const QRect now = sliderRect();
    // On a long range most steps leave the slider where it is, and then nothing changes.
    if (now == m_shownSlider)
        return;
    // The slider's frame and shadow reach a little past its rectangle.
    update((m_shownSlider | now).adjusted(-SLIDER_REACH, 0, SLIDER_REACH, 0));
    m_shownSlider = now;
}

void SliderScrollBar::paintEvent(QPaintEvent *event)
{
    m_shownSlider = sliderRect();
    m_shownValue = value();
    QScrollBar::paintEvent(event);
}

QList<QRect> PaintBox::rectsApart(const QRegion &region)
{
    if (region.rectCount() > RECTS_APART_MAX)
        return {};
    return QList<QRect>(region.begin(), region.end());
}

PaintBox::PaintBox(QWidget *parent) : QWidget(parent)
{
    // The renderer does not fill the surface: the surface fills itself with the panel's white
    // (its palette's), so that it is opaque and a pan can move its pixels.
    setAttribute(Qt::WA_OpaquePaintEvent, true);
}

void PaintBox::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    if (onPaint)
        onPaint(painter, event->region());
    else
        painter.fillRect(event->region().boundingRect(), palette().brush(QPalette::Window));
}

GraphPanel::GraphPanel(QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setLineWidth(BEVEL);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    setAutoFillBackground(true);
}

void GraphPanel::setChildren(QWidget *infoPanel, QLabel *number, QLabel *info, QToolButton *close,
                             PaintBox *paintBox, QScrollBar *scrollBar)
{
    m_infoPanel = infoPanel;
    m_number = number;
    m_info = info;
    m_close = close;
    m_paintBox = paintBox;
    m_scrollBar = scrollBar;
    // Showing or hiding the scroll bar gives its room to the drawing surface or takes it.
    m_scrollBar->installEventFilter(this);
    placeChildren();
}

void GraphPanel::placeChildren()
{
    if (!m_paintBox)
        return;
    const int w = std::max(0, width() - 2 * BEVEL);
    const int h = std::max(0, height() - 2 * BEVEL);
    m_infoPanel->setGeometry(BEVEL, BEVEL, w, INFO_HEIGHT);
    const int numberWidth = m_number->sizeHint().width() + 4;
    m_number->setGeometry(2, 0, numberWidth, INFO_HEIGHT);
    m_close->setGeometry(w - BUTTON_SIZE - 2, (INFO_HEIGHT - BUTTON_SIZE) / 2, BUTTON_SIZE,
                         BUTTON_SIZE);
    m_info->setGeometry(2 + numberWidth, 0, std::max(0, w - numberWidth - BUTTON_SIZE - 6),
                        INFO_HEIGHT);
    const int scroll = m_scrollBar->isHidden() ? 0 : SCROLL_HEIGHT;
    m_scrollBar->setGeometry(BEVEL, BEVEL + h - SCROLL_HEIGHT, w, SCROLL_HEIGHT);
    m_paintBox->setGeometry(BEVEL, BEVEL + INFO_HEIGHT, w, std::max(0, h - INFO_HEIGHT - scroll));
}

void GraphPanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    placeChildren();
    if (onResize)
        onResize();
}

bool GraphPanel::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scrollBar &&
        (event->type() == QEvent::ShowToParent || event->type() == QEvent::HideToParent))
        placeChildren();
    return QFrame::eventFilter(watched, event);
}

void resetScrollSteps(QScrollBar *bar)
{
    bar->setSingleStep(1);
    bar->setPageStep(100);
}

void freeScrollBar(QScrollBar *bar)
{
    bar->hide();
    bar->setValue(0);
    resetScrollSteps(bar);
}
