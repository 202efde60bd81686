// The trend plot paint: grid, labels, frames, sensor plot, time grid, curves, cursor and
// event marks of one graph window, in that order.
#include "display/trendplot.h"

#include "display/displaystate.h"
#include "display/spanpaint.h"
#include "display/trendplotpaint.h"

#include <QImage>
#include <QPainter>
#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace {

const QColor SILVER(192, 192, 192);
const QColor GREY(128, 128, 128);
const QColor DARK_GREY(64, 64, 64);
const QColor CURSOR_GREEN(0, 255, 0);
const QColor TEAL(0, 128, 128);
constexpr int LABEL_GAP = 20;  // a grid line must lie this far below the top to be labelled
constexpr int LEFT_INSET = 5;  // left labels from the frame
constexpr int RIGHT_INSET = 2; // right labels from the frame
constexpr int EVENT_TEXT_DX = 2;
constexpr int EVENT_TEXT_DY = 3;
constexpr int STO2_SERIES = 3;
constexpr int TOHB_SERIES = 2;
// Columns on either side of a painted pixel whose curve drawing can reach it.
constexpr int CURVE_REACH = 4;
// Columns the picture of a part of the surface reaches past it on either side: more than the
// curves drawn for the part reach, so that no slanted line that shows in the part is cut.
constexpr int PART_MARGIN = 2 * CURVE_REACH;
// A time of day whose clock text has two digits of hours.
constexpr int64_t TWO_DIGIT_HOURS_MS = int64_t(10) * 3600 * 1000;

struct Paint
{
    PlotCanvas &canvas;
    PlotGeometry g;
    const DATA_INFO_TYPE &info;
    const SAMPLE_TYPE *samples;
    const SampleLevels *levels; // nullptr: none that describe the samples
    const int32_t *events;
    const TrendPlotControls &controls;
    int w = 0;
    int offset = 0;
    int spp = 1;
    int64_t J = 0;
    int th = 0;
    int64_t span = 0; // samples the plot width holds: spp x PlotWidth
};

// Horizontal line from left to right edge (the right end pixel is not drawn).
void rule(PlotCanvas &c, const PlotGeometry &g, int y)
{
    c.moveTo(g.PlotLeft, y);
    c.lineTo(g.PlotRight, y);
}

void vertical(PlotCanvas &c, int x, int top, int bottom)
{
    c.moveTo(x, top);
    c.lineTo(x, bottom);
}

void frame(PlotCanvas &c, int left, int top, int right, int bottom)
{
    c.moveTo(left, top);
    c.lineTo(left, bottom);
    c.lineTo(right, bottom);
    c.lineTo(right, top);
    c.lineTo(left, top);
}

void rightAligned(PlotCanvas &c, int right, int y, const QString &text)
{
    if (c.textMayShow(right - c.textWidthBound(int(text.size())), y, text))
        c.textOut(right - c.textWidth(text), y, text);
}

void drawHorizontalGrid(Paint &p)
{
    const PlotGeometry &g = p.g;
    const int first = gridFirstIndex(p.offset);
    for (int i = first; i < first + GRID_LINES; ++i) {
        const int y = gridLineY(i, p.offset, g);
        rule(p.canvas, g, y);
        if (y - g.HbTop > LABEL_GAP) {
            p.canvas.textOut(g.PlotLeft + LEFT_INSET, y - p.th - 1, sto2GridText(i));
            rightAligned(p.canvas, g.PlotRight - RIGHT_INSET, y - p.th - 1,
                         hbGridText(i, p.controls.ampIndex, p.controls.locale));
        }
    }
}

void drawHbFrame(Paint &p)
{
    const PlotGeometry &g = p.g;
    p.canvas.setPen(DARK_GREY);
    p.canvas.setFontColor(DARK_GREY);
    frame(p.canvas, g.PlotLeft, g.HbTop, g.PlotRight, g.HbBottom);
    p.canvas.textOut(g.PlotLeft + LEFT_INSET, g.HbTop - p.th - 1, QStringLiteral("[%]"));
    rightAligned(p.canvas, g.PlotRight, g.HbTop - p.th - 1, QStringLiteral("[mM]"));
}

void drawSensorFrame(Paint &p)
{
    const PlotGeometry &g = p.g;
    PlotCanvas &c = p.canvas;
    c.setFontColor(GREY);
    c.setPen(SILVER);
    const QString r =
        sensorQuarterText(p.controls.sensorIndex, p.info.Log_Range, p.controls.locale);
    const int upper = g.SensorTop + g.SensorHeight / 4;
    rule(c, g, upper);
    rightAligned(c, g.PlotRight, upper - p.th - 1, QLatin1Char('+') + r);
    const int lower = g.SensorBottom - g.SensorHeight / 4;
    rule(c, g, lower);
    rightAligned(c, g.PlotRight, lower - p.th - 1, QLatin1Char('-') + r);
    c.setPen(DARK_GREY);
    c.setFontColor(DARK_GREY);
    frame(c, g.PlotLeft, g.SensorTop, g.PlotRight, g.SensorBottom);
    rule(c, g, (g.SensorTop + g.SensorBottom) / 2);
    int x = g.PlotLeft;
    const QString axes[3] = {QStringLiteral("[X]"), QStringLiteral("[Y]"), QStringLiteral("[Z]")};
    for (int k = 0; k < 3; ++k) {
        c.setFontColor(SERIES_COLOURS[k]);
        c.textOut(x, g.SensorBottom + 1, axes[k]);
        x += c.textWidth(axes[k]);
    }
    c.setFontColor(DARK_GREY);
    rightAligned(c, g.PlotRight, g.SensorBottom + 1, sensorUnitText(p.controls.sensorIndex));
}

// The clock-time label of a time line at x, kept inside the frame.
void drawClockLabel(Paint &p, int x, int64_t t)
{
    const PlotGeometry &g = p.g;
    const QString text = clockTimeText(p.info.Log_start, t, p.controls.locale);
    const int tw = p.canvas.textWidth(text);
    int left = x - tw / 2;
    if (g.PlotLeft + tw / 2 >= x)
        left = g.PlotLeft + 1;
    else if (g.PlotRight - tw / 2 <= x)
        left = g.PlotRight - tw - 1;
    p.canvas.textOut(left, g.HbTop + 1, text);
}

void drawTimeGrid(Paint &p)
{
    const PlotGeometry &g = p.g;
    const int64_t step = WinInfo[p.w].TimeGrid;
    const int64_t rate = p.info.Log_Rate;
    if (step <= 0 || rate <= 0) // no usable grid step: no time lines
        return;
    p.canvas.setFontColor(GREY);
    p.canvas.setPen(SILVER);
    // When only part of the surface is painted, the labels of lines far from it are not made:
    // a line's labels lie within twice the longest label's width of it (the clock time kept
    // inside the frame included).
    const QRect bounds = p.controls.region.boundingRect();
    int labelReach = 0;
    if (!bounds.isNull()) {
        const int64_t last = rate * (p.J + p.span);
        const qsizetype longest =
            std::max(elapsedTimeText(last, p.controls.locale).size(),
                     clockTimeText(0, TWO_DIGIT_HOURS_MS, p.controls.locale).size());
        labelReach = 2 * p.canvas.textWidthBound(int(longest)) + 2;
    }
    for (int64_t t = firstGridTime(rate * p.J, step);; t += step) {
        const int x = timeToX(t, rate, p.J, p.spp);
        if (x > g.PlotRight)
            break;
        vertical(p.canvas, x, g.HbTop, g.HbBottom);
        if (g.sensorShown)
            vertical(p.canvas, x, g.SensorTop, g.SensorBottom);
        if (!bounds.isNull() && (x + labelReach < bounds.left() || x - labelReach > bounds.right()))
            continue;
        const QString text = elapsedTimeText(t, p.controls.locale);
        const int tw = p.canvas.textWidth(text);
        if (g.PlotLeft + tw / 2 < x && x < g.PlotRight - tw / 2) {
            p.canvas.textOut(x - tw / 2, g.HbBottom - p.th - 1, text);
            drawClockLabel(p, x, t);
        }
    }
}

// Columns [from, to) of the plot, counted from its left edge.
struct ColumnRange
{
    int from = 0;
    int to = 0;
};

// The columns whose curves reach the region the paint lands in, in ascending order: the
// whole plot when it lands everywhere. A column's pixels take in the verticals of itself and
// the next column and the lines into the two after it, and a curve drawn from a column on
// lacks only the line into that column.
std::vector<ColumnRange> curveColumns(const Paint &p)
{
    const int width = std::max(p.g.PlotWidth, 0);
    if (p.controls.region.isEmpty())
        return {{0, width}};
    std::vector<ColumnRange> ranges;
    for (const QRect &r : p.controls.region) {
        const int from = std::clamp(r.left() - p.g.PlotLeft - CURVE_REACH, 0, width);
        const int to = std::clamp(r.right() + 1 - p.g.PlotLeft + CURVE_REACH, 0, width);
        if (from < to)
            ranges.push_back({from, to});
    }
    std::sort(ranges.begin(), ranges.end(),
              [](const ColumnRange &a, const ColumnRange &b) { return a.from < b.from; });
    std::vector<ColumnRange> merged;
    for (const ColumnRange &r : ranges) {
        if (!merged.empty() && r.from <= merged.back().to)
            merged.back().to = std::max(merged.back().to, r.to);
        else
            merged.push_back(r);
    }
    return merged;
}

// An image of size for a part, on memory kept from earlier parts of this thread: a pan
// paints small parts many times a second.
QImage partImage(const QSize &size)
{
    thread_local QImage kept;
    if (kept.width() < size.width() || kept.height() < size.height())
        kept = QImage(size.expandedTo(kept.size()), QImage::Format_RGB32);
    if (kept.isNull())
        return QImage(size, QImage::Format_RGB32);
    return QImage(kept.bits(), size.width(), size.height(), kept.bytesPerLine(), kept.format());
}

int visibleCount(const Paint &p)
{
    const int64_t left = std::min<int64_t>(p.info.Ex_count, SAMPLE_MAX) - p.J;
    return int(std::clamp<int64_t>(std::min(left, p.span), 0, SAMPLE_MAX));
}

// The Hb curves and, when the sensor plot is shown, the sensor curves.
void drawAllCurves(Paint &p, CurveDrawing drawing)
{
    const PlotGeometry &g = p.g;
    CurveStyle hb[SERIES_COUNT];
    for (int k = 0; k < SERIES_COUNT; ++k) {
        // OXHb and DXHb only for measurements that carry the motion channels.
        hb[k].shown = DataVisible[k] && (k >= TOHB_SERIES || p.info.Rev2);
        hb[k].colour = DataColor[k];
        hb[k].range =
            k == STO2_SERIES ? sto2Range(p.offset) : hbRange(p.offset, p.controls.ampIndex);
    }
    const bool gyro = p.controls.sensorIndex == SENSOR_GYROSCOPE;
    CurveStyle sensor[3];
    for (int k = 0; k < 3; ++k)
        sensor[k] = {true, SERIES_COLOURS[k], sensorRange(p.info.Log_Range[gyro ? 1 : 0])};
    const CurvePlot plots[2] = {{SeriesKind::NirsAve, hb, {g.PlotLeft, g.HbTop, g.HbBottom}},
                                {gyro ? SeriesKind::Gyr : SeriesKind::Acc,
                                 sensor,
                                 {g.PlotLeft, g.SensorTop, g.SensorBottom}}};
    const int plotCount = g.sensorShown ? 2 : 1;
    const int count = visibleCount(p);
    const std::vector<ColumnRange> ranges = curveColumns(p);
    for (const ColumnRange &r : ranges) {
        // The columns from r.from on, as if the plot began there.
        const int64_t skip = int64_t(r.from) * p.spp;
        const int n = int(std::min<int64_t>(count - skip, int64_t(r.to - r.from) * p.spp));
        if (n <= 0)
            break;
        CurvePlot part[2] = {plots[0], plots[1]};
        for (CurvePlot &plot : part)
            plot.frame.left += r.from;
        drawCurves(p.canvas, p.samples + p.J + skip, n, p.spp, part, plotCount, drawing, p.levels,
                   int(p.J + skip));
    }
}

TrendPlotResult drawCursor(Paint &p)
{
    p.canvas.setPen(CURSOR_GREEN);
    const int64_t index = CursorIndex;
    if (CursorWindow == p.w && p.spp == 1 && p.J < index && index < p.J + p.g.PlotWidth &&
        index < p.info.Ex_count) {
        vertical(p.canvas, int(p.g.PlotLeft + (index - p.J)), p.g.HbTop, p.g.HbBottom);
        return {ReadoutRequest::Show, int(index)};
    }
    if (CursorWindow == -1 || CursorWindow == p.w)
        return {ReadoutRequest::Hide, -1};
    return {};
}

void drawEvents(Paint &p)
{
    const PlotGeometry &g = p.g;
    p.canvas.setPen(TEAL);
    p.canvas.setFontColor(TEAL);
    for (int n = 0; n < EVENT_MAX; ++n) {
        const int64_t e = p.events[n];
        if (e < 0)
            break;
        const int64_t d = e - p.J;
        if (d < 1)
            continue;
        if (d > p.span - 1) // the list is ascending
            break;
        const int x = int(g.PlotLeft + d / p.spp);
        vertical(p.canvas, x, g.HbTop, g.HbBottom);
        if (g.sensorShown)
            vertical(p.canvas, x, g.SensorTop, g.SensorBottom);
        p.canvas.textOut(x - EVENT_TEXT_DX, g.HbBottom + EVENT_TEXT_DY, QStringLiteral("E"));
    }
}

} // namespace

TrendPlotResult paintTrendPlot(QPainter &painter, const QSize &size, int w,
                               const TrendPlotControls &controls, CurveDrawing drawing)
{
    if (w < 0 || w >= SLOT_COUNT)
        return {};
    const WINDOW_INFO_TYPE &win = WinInfo[w];
    if (win.DataNo < 0 || win.DataNo >= SLOT_COUNT)
        return {};
    const int slot = win.DataNo;
    const DATA_INFO_TYPE &info = DataInfo[slot];
    PlotCanvas canvas(painter);
    canvas.setPaintBounds(controls.region.boundingRect());
    const int th = canvas.textHeight();
    const bool sensorWanted = info.Rev2 && (controls.sensorIndex == SENSOR_ACCELEROMETER ||
                                            controls.sensorIndex == SENSOR_GYROSCOPE);
    Paint p{canvas,
            plotGeometry(size.width(), size.height(), th, sensorWanted),
            info,
            SampleData[slot],
            sampleLevels(slot),
            EventList[slot],
            controls};
    p.w = w;
    p.offset = std::clamp(win.Offset, -100, 100);
    p.spp = std::max(win.SamplesPerPixel, 1);
    p.J = firstVisible(controls);
    p.th = th;
    p.span = int64_t(p.spp) * std::max(p.g.PlotWidth, 0);

    canvas.setPen(SILVER);
    canvas.setFontColor(GREY);
    drawHorizontalGrid(p);
    drawHbFrame(p);
    if (p.g.sensorShown)
        drawSensorFrame(p);
    if (info.Ex_count <= 0)
        return {};
    drawTimeGrid(p);
    const SpanPaintView spanView{w,
                                 p.J,
                                 p.spp,
                                 std::min(info.Ex_count, SAMPLE_MAX),
                                 p.offset,
                                 controls.ampIndex,
                                 info.Log_Rate};
    drawSpanBand(canvas, p.g, spanView);
    if (p.J < std::min<int64_t>(info.Ex_count, SAMPLE_MAX))
        drawAllCurves(p, drawing);
    drawFitLines(canvas, p.g, spanView);
    const TrendPlotResult result = drawCursor(p);
    drawEvents(p);
    return result;
}

TrendPlotResult PaintBox1Paint(QPainter &painter, const QSize &size, int w,
                               const TrendPlotControls &controls)
{
    return paintTrendPlot(painter, size, w, controls, CurveDrawing::Reduced);
}

TrendPlotResult PaintBox1PaintPart(QPainter &painter, const QSize &size, int w,
                                   const TrendPlotControls &controls, const QRect &part,
                                   const QColor &background)
{
    // The raster engine draws a slanted wide line from where the clip lets it start: cut by
    // the edge of a clip, it may not cover the pixels it covers uncut. So the part is painted
    // whole onto an image that reaches past it on both sides and ends where the surface ends,
    // and the part of the image is laid onto the surface.
    const QRect surface(QPoint(0, 0), size);
    const QRect area =
        QRect(part.left() - PART_MARGIN, 0, part.width() + 2 * PART_MARGIN, size.height())
            .intersected(surface);
    const QRect shown = part.intersected(surface);
    if (area.isEmpty() || shown.isEmpty())
        return {};
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    QImage image = partImage((QSizeF(area.size()) * ratio).toSize());
    image.setDevicePixelRatio(ratio);
    image.fill(background);
    TrendPlotControls partControls = controls;
    partControls.region = QRegion(shown);
    TrendPlotResult result;
    {
        QPainter partPainter(&image);
        partPainter.setFont(painter.font());
        partPainter.translate(-area.left(), 0);
        result = PaintBox1Paint(partPainter, size, w, partControls);
    }
    painter.save();
    painter.setClipRect(shown, Qt::IntersectClip);
    painter.drawImage(area.topLeft(), image);
    painter.restore();
    return result;
}

namespace {

// What the edge zones of a plot depend on.
struct ZoneKey
{
    QString font;
    QSize size;
    int offset = 0;
    int ampIndex = 0;
    int sensorIndex = 0;
    QString locale;
    bool sensorShown = false;
    int32_t range0 = 0;
    int32_t range1 = 0;
    int hourDigits = -1; // of the latest time shown; -1 without a time grid
    bool operator==(const ZoneKey &) const = default;
};

constexpr int64_t MS_PER_HOUR = int64_t(3600) * 1000;

// A text at least as wide as every text of text's form: each digit made the widest one.
int widestFormWidth(const QFontMetrics &m, QString text)
{
    QChar widest = QLatin1Char('0');
    for (char d = '1'; d <= '9'; ++d)
        if (m.horizontalAdvance(QLatin1Char(d)) > m.horizontalAdvance(widest))
            widest = QLatin1Char(d);
    for (QChar &c : text)
        if (c.isDigit())
            c = widest;
    return m.horizontalAdvance(text);
}

} // namespace

PlotEdgeZones plotEdgeZones(const QFont &font, const QSize &size, int w,
                            const TrendPlotControls &controls, int64_t firstA, int64_t firstB)
{
    const QFontMetrics m = PlotCanvas::metricsFor(font);
    const int th = m.height();
    const bool valid =
        w >= 0 && w < SLOT_COUNT && WinInfo[w].DataNo >= 0 && WinInfo[w].DataNo < SLOT_COUNT;
    const DATA_INFO_TYPE *info = valid ? &DataInfo[WinInfo[w].DataNo] : nullptr;
    const bool sensorWanted =
        info && info->Rev2 &&
        (controls.sensorIndex == SENSOR_ACCELEROMETER || controls.sensorIndex == SENSOR_GYROSCOPE);
    const PlotGeometry g = plotGeometry(size.width(), size.height(), th, sensorWanted);
    const int offset = std::clamp(valid ? WinInfo[w].Offset : 0, -100, 100);
    int64_t last = -1; // the latest time in either view, ms; -1 without a time grid
    if (info && info->Log_Rate > 0) {
        const int spp = std::max(WinInfo[w].SamplesPerPixel, 1);
        last =
            (std::max(firstA, firstB) + int64_t(spp) * std::max(g.PlotWidth, 0)) * info->Log_Rate;
    }
    // The zones change only with what is below; a pan asks for them every step.
    const ZoneKey key{font.key(),
                      size,
                      offset,
                      controls.ampIndex,
                      controls.sensorIndex,
                      controls.locale.name(),
                      g.sensorShown,
                      info ? info->Log_Range[0] : 0,
                      info ? info->Log_Range[1] : 0,
                      last < 0 ? -1 : int(QString::number(last / MS_PER_HOUR).size())};
    thread_local std::optional<std::pair<ZoneKey, PlotEdgeZones>> kept;
    if (kept && kept->first == key)
        return kept->second;
    // What enters or leaves at an edge: the curves' reach, the span band and fit lines held
    // inside the frame, the cursor, the event marks and their letter.
    int left = CURVE_REACH + m.horizontalAdvance(QStringLiteral("E"));
    int right = left;
    // The labels at the frame.
    const int first = gridFirstIndex(offset);
    for (int i = first; i < first + GRID_LINES; ++i) {
        left = std::max(left, LEFT_INSET + m.horizontalAdvance(sto2GridText(i)));
        right = std::max(right, RIGHT_INSET + m.horizontalAdvance(hbGridText(i, controls.ampIndex,
                                                                             controls.locale)));
    }
    left = std::max(left, LEFT_INSET + m.horizontalAdvance(QStringLiteral("[%]")));
    right = std::max(right, m.horizontalAdvance(QStringLiteral("[mM]")));
    if (g.sensorShown && info) {
        const QString r = sensorQuarterText(controls.sensorIndex, info->Log_Range, controls.locale);
        right = std::max(right, m.horizontalAdvance(QLatin1Char('+') + r));
        right = std::max(right, m.horizontalAdvance(QLatin1Char('-') + r));
        right = std::max(right, m.horizontalAdvance(sensorUnitText(controls.sensorIndex)));
        left = std::max(left, m.horizontalAdvance(QStringLiteral("[X][Y][Z]")));
    }
    // A time label shows only while it fits between the frame's sides, and its clock time is
    // kept inside them: near a side it is not where the moved picture would put it.
    if (last >= 0) {
        const int label =
            std::max(widestFormWidth(m, elapsedTimeText(last, controls.locale)),
                     widestFormWidth(m, clockTimeText(0, TWO_DIGIT_HOURS_MS, controls.locale)));
        left = std::max(left, label + 2);
        right = std::max(right, label + 2);
    }
    // A character's width more on each side, for glyphs that reach past their advance.
    const int slack = m.averageCharWidth() + 2;
    const PlotEdgeZones zones{g.PlotLeft + left + slack, g.PlotRight - right - slack};
    kept = {key, zones};
    return zones;
}
