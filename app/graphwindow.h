// The widgets of one graph window: the white bevelled panel that lays out its info bar,
// drawing surface and scroll bar, and the drawing surface itself (both only pass their events
// on to the main window's handlers); and the free state of a window's scroll bar.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QList>
#include <QRect>
#include <QRegion>
#include <QScrollBar>
#include <QWidget>
#include <functional>

class QToolButton;

// A plain widget that reports its size changes (the main window's client area and graph area).
class NotifyingWidget : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent *event) override;
};

// A one-line label that ends its text in an ellipsis where it does not fit; text() stays whole.
class ElidedLabel : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;
    // The text as drawn at the label's present width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Drawing surface of a graph window; painting is done by the handler given.
class PaintBox : public QWidget
{
    Q_OBJECT
public:
    explicit PaintBox(QWidget *parent = nullptr);
    // The painter is clipped to region, the part of the surface to paint, which the handler
    // fills with the palette's window colour and paints over.
    std::function<void(QPainter &, const QRegion &region)> onPaint;

    // The rectangles of region to paint one at a time, or none to paint region at once. A
    // painter clipped to one rectangle fills on the raster engine's direct path; clipped to
    // several, every fill goes through span blending, and from about a hundred rows on
    // through the thread pool, which costs more than the fill on a small machine.
    static QList<QRect> rectsApart(const QRegion &region);
    static constexpr int RECTS_APART_MAX = 8;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A scroll bar that, when only its value changes, repaints the slider's old and new places
// and not the whole bar: four interlocked bars across a wide screen cost more to paint whole
// than the pan they follow.
class SliderScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    using QScrollBar::QScrollBar;

protected:
    void sliderChange(SliderChange change) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QRect sliderRect() const;
    bool atEnd(int v) const { return v <= minimum() || v >= maximum(); }
    static constexpr int SLIDER_REACH = 4;
    QRect m_shownSlider; // where the slider is on screen, or will be at the next paint
    int m_shownValue = 0;
};

// Graph window panel: info bar along the top (20 pixels), scroll bar along the bottom
// (17 pixels, when shown) and the drawing surface between them, inside a 2-pixel bevel.
class GraphPanel : public QFrame
{
    Q_OBJECT
public:
    static constexpr int BEVEL = 2;
    static constexpr int INFO_HEIGHT = 20;
    static constexpr int SCROLL_HEIGHT = 17;
    static constexpr int BUTTON_SIZE = 16;

    explicit GraphPanel(QWidget *parent = nullptr);
    // Takes the children (already parented to the panel or its info bar) and places them.
    void setChildren(QWidget *infoPanel, QLabel *number, QLabel *info, QToolButton *close,
                     PaintBox *paintBox, QScrollBar *scrollBar);
    // Runs after every size change, once the children have their new places.
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeChildren();

    QWidget *m_infoPanel = nullptr;
    QLabel *m_number = nullptr;
    QLabel *m_info = nullptr;
    QToolButton *m_close = nullptr;
    PaintBox *m_paintBox = nullptr;
    QScrollBar *m_scrollBar = nullptr;
};

// A window's scroll bar at one sample per pixel: small change 1, large change 100.
void resetScrollSteps(QScrollBar *bar);
// The scroll bar of a window with nothing to scroll: hidden, at position 0, with the steps of
// one sample per pixel.
void freeScrollBar(QScrollBar *bar);
