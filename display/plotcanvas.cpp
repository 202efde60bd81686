// Line and text primitives of the trend plot on a QPainter.
#include "display/plotcanvas.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The surface font drawn without antialiasing.
QFont aliased(QFont font)
{
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

} // namespace

PlotCanvas::PlotCanvas(QPainter &painter)
    : m_painter(painter), m_metrics(aliased(painter.font())), m_penColour(Qt::black),
      m_fontColour(Qt::black)
{
    m_painter.save();
    m_painter.setFont(aliased(m_painter.font()));
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    m_painter.setRenderHint(QPainter::TextAntialiasing, false);
    m_painter.setBrush(Qt::NoBrush);
    m_painter.setBackgroundMode(Qt::TransparentMode);
    setPen(m_penColour, 1);
}

QFontMetrics PlotCanvas::metricsFor(const QFont &font)
{
    return QFontMetrics(aliased(font));
}

PlotCanvas::~PlotCanvas()
{
    flush();
    m_painter.restore();
}

void PlotCanvas::setFastLines(bool on)
{
    flush();
    m_fastLines = on;
    m_pixelAligned = on && pixelAligned();
}

void PlotCanvas::flush()
{
    if (m_lines.isEmpty())
        return;
    m_painter.drawLines(m_lines.constData(), int(m_lines.size()));
    m_lines.clear();
}

void PlotCanvas::setPen(const QColor &colour, int width)
{
    flush();
    m_penColour = colour;
    m_width = std::max(width, 1);
    m_pen = QPen(colour, m_width, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    m_painter.setPen(m_pen);
}

void PlotCanvas::lineTo(const QPoint &p)
{
    const QPoint from = m_current;
    m_current = p;
    if (m_width > 1) {
        if (!m_fastLines) {
            m_painter.drawLine(from, p);
        } else if (m_width == 2 && from.x() == p.x() && m_pixelAligned) {
            // What the raster engine covers for a vertical width-2 square-capped line:
            // columns x - 1 and x, rows from the upper end - 1 down to the lower end.
            const int top = std::min(from.y(), p.y()), bottom = std::max(from.y(), p.y());
            m_painter.fillRect(p.x() - 1, top - 1, 2, bottom - top + 2, m_penColour);
        } else {
            m_lines.append(QLine(from, p));
        }
        return;
    }
    flush();
    // Width 1: the pixels from the start up to, not including, the end. Horizontal and
    // vertical lines are filled exactly; any other line follows the toolkit's own rule.
    if (from.y() == p.y() && from.x() != p.x()) {
        const int left = from.x() < p.x() ? from.x() : p.x() + 1;
        m_painter.fillRect(left, p.y(), std::abs(p.x() - from.x()), 1, m_penColour);
    } else if (from.x() == p.x() && from.y() != p.y()) {
        const int top = from.y() < p.y() ? from.y() : p.y() + 1;
        m_painter.fillRect(p.x(), top, 1, std::abs(p.y() - from.y()), m_penColour);
    } else if (from != p) {
        QPen flat = m_pen;
        flat.setCapStyle(Qt::FlatCap);
        m_painter.setPen(flat);
        m_painter.drawLine(from, p);
        m_painter.setPen(m_pen);
    }
}

bool PlotCanvas::pixelAligned() const
{
    const QTransform t = m_painter.deviceTransform();
    return t.type() <= QTransform::TxTranslate && t.dx() == std::floor(t.dx()) &&
           t.dy() == std::floor(t.dy()) && !m_painter.testRenderHint(QPainter::Antialiasing);
}

void PlotCanvas::drawColumnsLineByLine(const CurveColumn *columns, int count)
{
    const bool fast = m_fastLines;
    setFastLines(true);
    for (int i = 0; i < count; ++i) {
        const CurveColumn &c = columns[i];
        if (i == 0)
            moveTo(c.x, c.first);
        else
            lineTo(c.x, c.first);
        if (c.vertical) {
            moveTo(c.x, c.top);
            lineTo(c.x, c.bottom);
            moveTo(c.x, c.last);
        }
    }
    setFastLines(fast);
}

namespace {

// Whether the vertical of column c, filled over pixel rows top - 1 .. bottom, holds rows
// from..to.
bool verticalHolds(const PlotCanvas::CurveColumn &c, int from, int to)
{
    return c.vertical && c.top - 1 <= from && to <= c.bottom;
}

// Rows top..bottom of a pixel column, or of a rectangle being grown to the right from pixel
// column left.
struct Rows
{
    int top = 0;
    int bottom = 0;
};
struct Run
{
    int left = 0;
    Rows rows;
};

// The rows of pixel column p that the width-2 verticals at x = p and p + 1 (columns i and i + 1,
// i = p - x0) cover: at most two disjoint ranges, top first. Returns how many.
int coveredRows(const PlotCanvas::CurveColumn *columns, int count, int i, Rows *out)
{
    int n = 0;
    for (int k = std::max(i, 0); k <= std::min(i + 1, count - 1); ++k) {
        if (!columns[k].vertical)
            continue;
        const Rows r{columns[k].top - 1, columns[k].bottom};
        if (n == 1 && r.top <= out[0].bottom + 1 && out[0].top <= r.bottom + 1) {
            out[0] = {std::min(out[0].top, r.top), std::max(out[0].bottom, r.bottom)};
        } else {
            out[n++] = r;
        }
    }
    if (n == 2 && out[1].top < out[0].top)
        std::swap(out[0], out[1]);
    return n;
}

// The open rectangles in row order, with room on both sides, as rows come and go at either
// end of a band.
class OpenRuns
{
public:
    bool empty() const { return m_head == m_tail; }
    Run &front() { return m_runs[size_t(m_head)]; }
    Run &back() { return m_runs[size_t(m_tail - 1)]; }
    const Run *begin() const { return m_runs.data() + m_head; }
    const Run *end() const { return m_runs.data() + m_tail; }
    void clear() { m_head = m_tail = int(m_runs.size() / 2); }
    void popFront() { ++m_head; }
    void popBack() { --m_tail; }
    void pushFront(const Run &r)
    {
        if (m_head == 0)
            grow();
        m_runs[size_t(--m_head)] = r;
    }
    void pushBack(const Run &r)
    {
        if (m_tail == int(m_runs.size()))
            grow();
        m_runs[size_t(m_tail++)] = r;
    }

private:
    void grow()
    {
        std::vector<Run> runs(std::max<size_t>(64, 2 * m_runs.size()));
        const int n = m_tail - m_head, head = (int(runs.size()) - n) / 2;
        std::copy(begin(), end(), runs.begin() + head);
        m_runs.swap(runs);
        m_head = head;
        m_tail = head + n;
    }

    std::vector<Run> m_runs;
    int m_head = 0;
    int m_tail = 0;
};

} // namespace

// Pixel column after pixel column, the open rectangles hold exactly the rows the last one
// covers. A rectangle keeps its left edge while the next pixel column covers its rows; the rows
// it does not cover are finished as a rectangle of their own, and rows newly covered open new
// ones. So every pixel is in one rectangle, and a band the curve stays in costs the painter one
// row per span instead of one per pixel.
void verticalRects(const PlotCanvas::CurveColumn *columns, int count, std::vector<QRect> &out)
{
    if (count <= 0)
        return;
    const int x0 = columns[0].x;
    OpenRuns open;
    std::vector<Run> kept;
    auto finish = [&out](int left, int right, const Rows &rows) {
        out.emplace_back(left, rows.top, right - left + 1, rows.bottom - rows.top + 1);
    };
    int lastCount = 0; // ranges of the pixel column before
    for (int p = x0 - 1; p <= columns[count - 1].x + 1; ++p) {
        Rows pieces[2];
        const int n = p <= columns[count - 1].x ? coveredRows(columns, count, p - x0, pieces) : 0;
        if (n == 1 && lastCount <= 1) {
            // One band after one band: only rectangles at its ends change.
            const Rows c = pieces[0];
            while (!open.empty() && open.front().rows.bottom < c.top) {
                finish(open.front().left, p - 1, open.front().rows);
                open.popFront();
            }
            while (!open.empty() && open.back().rows.top > c.bottom) {
                finish(open.back().left, p - 1, open.back().rows);
                open.popBack();
            }
            if (open.empty()) {
                open.pushBack({p, c});
            } else {
                Run &f = open.front();
                if (f.rows.top < c.top) {
                    finish(f.left, p - 1, {f.rows.top, c.top - 1});
                    f.rows.top = c.top;
                } else if (f.rows.top > c.top) {
                    open.pushFront({p, {c.top, f.rows.top - 1}});
                }
                Run &b = open.back();
                if (b.rows.bottom > c.bottom) {
                    finish(b.left, p - 1, {c.bottom + 1, b.rows.bottom});
                    b.rows.bottom = c.bottom;
                } else if (b.rows.bottom < c.bottom) {
                    open.pushBack({p, {b.rows.bottom + 1, c.bottom}});
                }
            }
            lastCount = n;
            continue;
        }
        lastCount = n;
        // Each open rectangle goes on with its rows that pixel column p covers too; the rest
        // of its rows end at p - 1.
        kept.clear();
        for (const Run &r : open) {
            int row = r.rows.top;
            for (int q = 0; q < n && row <= r.rows.bottom; ++q) {
                if (pieces[q].bottom < row)
                    continue;
                if (pieces[q].top > r.rows.bottom)
                    break;
                if (pieces[q].top > row) {
                    finish(r.left, p - 1, {row, pieces[q].top - 1});
                    row = pieces[q].top;
                }
                const int end = std::min(r.rows.bottom, pieces[q].bottom);
                kept.push_back({r.left, {row, end}});
                row = end + 1;
            }
            if (row <= r.rows.bottom)
                finish(r.left, p - 1, {row, r.rows.bottom});
        }
        // The rows of p that no open rectangle holds start new ones, in row order.
        open.clear();
        size_t k = 0;
        for (int q = 0; q < n; ++q) {
            int row = pieces[q].top;
            for (; k < kept.size() && kept[k].rows.top <= pieces[q].bottom; ++k) {
                if (kept[k].rows.top > row)
                    open.pushBack({p, {row, kept[k].rows.top - 1}});
                open.pushBack(kept[k]);
                row = kept[k].rows.bottom + 1;
            }
            if (row <= pieces[q].bottom)
                open.pushBack({p, {row, pieces[q].bottom}});
        }
    }
}

// The covered pixels go to the painter in one call, filled with the pen's colour.
void PlotCanvas::fillVerticals(const CurveColumn *columns, int count)
{
    m_rects.clear();
    verticalRects(columns, count, m_rects);
    m_painter.setPen(Qt::NoPen);
    m_painter.setBrush(m_penColour);
    m_painter.drawRects(m_rects.data(), int(m_rects.size()));
    m_painter.setBrush(Qt::NoBrush);
    m_painter.setPen(m_pen);
}

void PlotCanvas::drawCurveColumns(const CurveColumn *columns, int count)
{
    if (count <= 0)
        return;
    bool consecutive = true;
    for (int i = 1; i < count && consecutive; ++i)
        consecutive = columns[i].x == columns[i - 1].x + 1;
    if (m_width != 2 || !consecutive || !pixelAligned()) {
        drawColumnsLineByLine(columns, count);
        return;
    }
    flush();
    // A width-2 square-capped line between neighbouring columns, from (x - 1, a) to (x, b),
    // covers no pixel outside columns x - 2 .. x and rows min(a, b) - 1 .. max(a, b); when
    // the verticals on both sides hold those rows, it adds nothing.
    for (int i = 1; i < count; ++i) {
        const CurveColumn &a = columns[i - 1], &b = columns[i];
        const int from = std::min(a.last, b.first) - 1, to = std::max(a.last, b.first);
        if (!verticalHolds(a, from, to) || !verticalHolds(b, from, to))
            m_lines.append(QLine(a.x, a.last, b.x, b.first));
    }
    flush();
    fillVerticals(columns, count);
    m_current = QPoint(columns[count - 1].x, columns[count - 1].last);
}

void PlotCanvas::fillRect(int left, int top, int right, int bottom, const QColor &colour)
{
    flush();
    if (right >= left && bottom >= top)
        m_painter.fillRect(left, top, right - left + 1, bottom - top + 1, colour);
}

bool PlotCanvas::textMayShow(int x, int y, const QString &text) const
{
    if (m_bounds.isNull())
        return true;
    // No glyph is wider than the font's widest, nor reaches further than a line's height
    // past its box.
    const int reach = m_metrics.height();
    const QRect box(x - reach, y - reach, textWidthBound(int(text.size())) + 2 * reach, 3 * reach);
    return box.intersects(m_bounds);
}

void PlotCanvas::textOut(int x, int y, const QString &text)
{
    if (!textMayShow(x, y, text))
        return;
    flush();
    m_painter.setPen(m_fontColour);
    m_painter.drawText(x, y + m_metrics.ascent(), text);
    m_painter.setPen(m_pen);
}

int PlotCanvas::textWidth(const QString &text) const
{
    return m_metrics.horizontalAdvance(text);
}
