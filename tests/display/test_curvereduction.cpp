// The reduced curves against the reference picture (every visible sample drawn as its own
// segment) on random recordings: identical images at every compression, with and without the
// block levels; and the per-column values from the levels against the plain scan.
#include "display/columnreduce.h"
#include "display/plotcanvas.h"
#include "display/plotgeometry.h"
#include "store/levels.h"
#include "tests/display/plotfixture.h"

#include <QTest>
#include <cstddef>
#include <cstring>
#include <random>

namespace {

// Random walks with not-a-number samples, values pinned beyond either edge, flat runs and
// flagged samples; with levels, every value is one of three, so that equal neighbours and
// repeated extremes abound.
void randomRecording(int count, unsigned seed, bool levels)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> step(-1, 1);
    float walk[10] = {0.2f, 0.1f, 0.3f, 0.6f, 0, 0, 0, 0, 0, 0};
    const float scale[10] = {0.02f, 0.02f, 0.02f, 0.05f, 0.3f, 0.3f, 0.3f, 30, 30, 30};
    enterRecording(count, true, 100, [&](SAMPLE_TYPE &s, int) {
        const bool flat = rng() % 8 == 0;
        for (int k = 0; k < 10; ++k) {
            if (!flat)
                walk[k] += step(rng) * scale[k];
            float v = levels ? scale[k] * 10 * float(int(rng() % 3) - 1) : walk[k];
            const unsigned r = rng() % 200;
            if (r == 0)
                v = NAN;
            else if (r == 1)
                v = 1e6f;
            else if (r == 2)
                v = -1e6f;
            if (k < 4)
                s.Nirs_Ave[k] = v;
            else if (k < 7)
                s.Acc[k - 4] = v;
            else
                s.Gyr[k - 7] = v;
        }
        if (rng() % 50 == 0)
            s.Status = STATUS_FILE_ERROR | STATUS_REPEATED;
    });
    DataInfo[0].Log_Range[0] = 2;
    DataInfo[0].Log_Range[1] = 125;
}

int differingPixels(const QImage &a, const QImage &b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            n += a.pixel(x, y) != b.pixel(x, y);
    return n;
}

// Columns of a random curve, one pixel apart from x = 10, some with a vertical.
std::vector<PlotCanvas::CurveColumn> randomColumns(int count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::vector<PlotCanvas::CurveColumn> columns(static_cast<size_t>(count));
    int y = 60;
    for (int i = 0; i < count; ++i) {
        PlotCanvas::CurveColumn &c = columns[size_t(i)];
        y = std::clamp(y + int(rng() % 15) - 7, 5, 115);
        c.x = 10 + i;
        c.vertical = rng() % 6 != 0;
        const int spread = c.vertical ? int(rng() % 30) : 0;
        c.top = std::max(2, y - int(rng() % (spread + 1)));
        c.bottom = std::min(118, y + int(rng() % (spread + 1)));
        auto inside = [&] { return c.top + int(rng() % unsigned(c.bottom - c.top + 1)); };
        c.first = inside();
        c.last = c.vertical ? inside() : c.first;
    }
    return columns;
}

// Columns of a curve of the given shape, one pixel apart from x = 10: a random walk, a band
// drifting down a row a column, or verticals jumping between two bands far apart (so that a
// pixel column holds two separate ranges), every fifth without a vertical.
enum class Shape { Walk, Drift, Jumps };
std::vector<PlotCanvas::CurveColumn> shapedColumns(Shape shape, int count, unsigned seed)
{
    if (shape == Shape::Walk)
        return randomColumns(count, seed);
    std::mt19937 rng(seed);
    std::vector<PlotCanvas::CurveColumn> columns(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        PlotCanvas::CurveColumn &c = columns[size_t(i)];
        c.x = 10 + i;
        if (shape == Shape::Drift) {
            c.vertical = true;
            c.top = 20 + i;
            c.bottom = c.top + 40;
        } else {
            c.vertical = i % 5 != 4;
            const int band = rng() % 2 ? 30 : 150;
            c.top = band + int(rng() % 20);
            c.bottom = c.vertical ? c.top + int(rng() % 25) : c.top;
        }
        c.first = c.top;
        c.last = c.bottom;
    }
    return columns;
}

QImage drawColumns(const std::vector<PlotCanvas::CurveColumn> &columns, const QTransform &t,
                   bool lineByLine)
{
    QImage image(300, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setTransform(t);
    PlotCanvas canvas(painter);
    canvas.setPen(QColor(0, 0, 255), 2);
    if (!lineByLine) {
        canvas.drawCurveColumns(columns.data(), int(columns.size()));
        return image;
    }
    for (size_t i = 0; i < columns.size(); ++i) {
        const PlotCanvas::CurveColumn &c = columns[i];
        if (i == 0)
            canvas.moveTo(c.x, c.first);
        else
            canvas.lineTo(c.x, c.first);
        if (c.vertical) {
            canvas.moveTo(c.x, c.top);
            canvas.lineTo(c.x, c.bottom);
            canvas.moveTo(c.x, c.last);
        }
    }
    return image;
}

// The three groups of four floats the plots read (the NIRS averages, the accelerometer, the
// gyroscope ending at its last axis), where each starts in a sample and in a level block.
constexpr size_t GROUP_OFFSETS[3] = {offsetof(SAMPLE_TYPE, Nirs_Ave), offsetof(SAMPLE_TYPE, Acc),
                                     offsetof(SAMPLE_TYPE, Gyr) + 3 * sizeof(float) -
                                         sizeof(FloatLanes)};
constexpr int LEVEL_STARTS[3] = {0, 4, 6};

void loadSample(const SAMPLE_TYPE &s, FloatLanes *lanes)
{
    const auto *bytes = static_cast<const unsigned char *>(static_cast<const void *>(&s));
    for (int g = 0; g < 3; ++g)
        std::memcpy(&lanes[g], bytes + GROUP_OFFSETS[g], sizeof(FloatLanes));
}

// The columns of slot 0's samples origin .. origin + count - 1, spp to a column: read sample
// by sample, or through the slot's block levels.
std::vector<ColumnValues<3>> reduced(int origin, int count, int spp, bool blocks)
{
    const SAMPLE_TYPE *first = SampleData[0] + origin;
    auto load = [first](int i, FloatLanes *lanes) { loadSample(first[i], lanes); };
    std::vector<ColumnValues<3>> out;
    if (!blocks) {
        reduceColumns<3>(count, spp, load, out);
        return out;
    }
    const SampleLevels *levels = sampleLevels(0);
    reduceColumnsByBlocks<3>(
        count, spp, origin, LEVEL_SHIFTS, LEVEL_COUNT, load,
        [levels](int l, int b, FloatLanes *lowest, FloatLanes *highest) {
            for (int g = 0; g < 3; ++g) {
                std::memcpy(&lowest[g], levels->blocks[l][b].lowest + LEVEL_STARTS[g], 16);
                std::memcpy(&highest[g], levels->blocks[l][b].highest + LEVEL_STARTS[g], 16);
            }
        },
        out);
    return out;
}

// The first column whose values differ in any bit between the two reductions, or -1.
int firstDifferentColumn(int origin, int count, int spp)
{
    const auto scan = reduced(origin, count, spp, false);
    const auto blocks = reduced(origin, count, spp, true);
    if (scan.size() != blocks.size())
        return 0;
    for (size_t c = 0; c < scan.size(); ++c)
        if (std::memcmp(&scan[c], &blocks[c], sizeof scan[c]) != 0)
            return int(c);
    return -1;
}

} // namespace

class TestCurveReduction : public QObject
{
    Q_OBJECT

private slots:
    // The reduced drawing leaves out a line between neighbouring columns when the verticals
    // around it cover every pixel it could touch; this pins where the painter puts those
    // pixels.
    void wideLineBetweenNeighbourColumnsStaysInItsBox()
    {
        for (int dy = -300; dy <= 300; ++dy) {
            QImage image(12, 700, QImage::Format_RGB32);
            image.fill(Qt::white);
            const int x = 5, a = 350, b = a + dy;
            {
                QPainter painter(&image);
                PlotCanvas canvas(painter);
                canvas.setPen(QColor(255, 0, 0), 2);
                canvas.moveTo(x - 1, a);
                canvas.lineTo(x, b);
            }
            QRect box;
            for (int py = 0; py < image.height(); ++py)
                for (int px = 0; px < image.width(); ++px)
                    if (image.pixel(px, py) != 0xffffffffu)
                        box |= QRect(px, py, 1, 1);
            const QRect allowed(QPoint(x - 2, std::min(a, b) - 1), QPoint(x, std::max(a, b)));
            QVERIFY2(!box.isEmpty() && allowed.contains(box),
                     qPrintable(QStringLiteral("dy %1").arg(dy)));
        }
    }

    void curveColumnsEqualTheirLines_data()
    {
        QTest::addColumn<QTransform>("transform");
        QTest::newRow("device pixels") << QTransform();
        QTest::newRow("moved by whole pixels") << QTransform::fromTranslate(7, -3);
        QTest::newRow("moved by half a pixel") << QTransform::fromTranslate(0.5, 0.5);
        QTest::newRow("scaled") << QTransform::fromScale(2, 2);
    }
    void curveColumnsEqualTheirLines()
    {
        QFETCH(QTransform, transform);
        for (unsigned seed = 1; seed <= 20; ++seed) {
            for (Shape shape : {Shape::Walk, Shape::Drift, Shape::Jumps}) {
                const auto columns = shapedColumns(shape, 130, seed);
                const QImage reduced = drawColumns(columns, transform, false);
                const QImage reference = drawColumns(columns, transform, true);
                QCOMPARE(differingPixels(reduced, reference), 0);
            }
        }
    }

    void verticalRectsCoverEachPixelOnce_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<int>("count");
        QTest::newRow("one column") << int(Shape::Walk) << 1;
        QTest::newRow("random walk") << int(Shape::Walk) << 200;
        QTest::newRow("drifting band") << int(Shape::Drift) << 150;
        QTest::newRow("two bands") << int(Shape::Jumps) << 200;
    }
    // The rectangles are disjoint and hold exactly the pixels some vertical covers (pixel
    // columns x - 1 and x, rows top - 1 to bottom).
    void verticalRectsCoverEachPixelOnce()
    {
        QFETCH(int, shape);
        QFETCH(int, count);
        for (unsigned seed = 1; seed <= 10; ++seed) {
            const auto columns = shapedColumns(Shape(shape), count, seed);
            std::vector<QRect> rects;
            verticalRects(columns.data(), count, rects);
            const int width = 10 + count + 2, height = 240;
            std::vector<int> times(size_t(width * height)), wanted(size_t(width * height));
            for (const QRect &r : rects) {
                QVERIFY(QRect(0, 0, width, height).contains(r));
                for (int y = r.top(); y <= r.bottom(); ++y)
                    for (int x = r.left(); x <= r.right(); ++x)
                        ++times[size_t(y * width + x)];
            }
            for (const PlotCanvas::CurveColumn &c : columns)
                for (int y = c.top - 1; c.vertical && y <= c.bottom; ++y)
                    wanted[size_t(y * width + c.x - 1)] = wanted[size_t(y * width + c.x)] = 1;
            QCOMPARE(times, wanted);
        }
    }

    // A band moving steadily down is filled with one painter row per row it passes through:
    // each rectangle goes on to the right for as long as the band holds its rows.
    void driftingBandTakesOneRowPerRow()
    {
        const auto columns = shapedColumns(Shape::Drift, 150, 1);
        std::vector<QRect> rects;
        verticalRects(columns.data(), int(columns.size()), rects);
        int rows = 0;
        for (const QRect &r : rects)
            rows += r.height();
        QCOMPARE(rows, columns.back().bottom - (columns.front().top - 1) + 1);
    }

    void reducedEqualsEverySample_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("spp");
        QTest::addColumn<int>("scroll");
        QTest::addColumn<int>("sensor");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("amp");
        QTest::addColumn<bool>("levels");
        QTest::addColumn<bool>("blocks");
        const int max = (100000 + 559) / 560; // ceil(count / PlotWidth)
        QTest::newRow("1 per pixel")
            << 3000 << 1 << 100 << SENSOR_GYROSCOPE << 0 << 2 << false << false;
        QTest::newRow("2") << 5000 << 2 << 0 << SENSOR_ACCELEROMETER << 0 << 2 << false << false;
        QTest::newRow("3 scrolled")
            << 5000 << 3 << 17 << SENSOR_GYROSCOPE << -30 << 4 << false << false;
        QTest::newRow("3 levels") << 3000 << 3 << 0 << SENSOR_GYROSCOPE << 0 << 2 << true << false;
        QTest::newRow("5 levels") << 5000 << 5 << 3 << SENSOR_ACCELEROMETER << 0 << 3 << true
                                  << false;
        QTest::newRow("7 short tail")
            << 2000 << 7 << 5 << SENSOR_ACCELEROMETER << 20 << 1 << false << false;
        QTest::newRow("50") << 40000 << 50 << 333 << SENSOR_GYROSCOPE << 0 << 6 << false << false;
        QTest::newRow("max") << 100000 << max << 0 << SENSOR_GYROSCOPE << 0 << 2 << false << false;
        QTest::newRow("max levels")
            << 100000 << max << 0 << SENSOR_GYROSCOPE << 0 << 2 << true << false;
        QTest::newRow("max, x0.25")
            << 100000 << max << 0 << SENSOR_NONE << -100 << 0 << false << false;
        QTest::newRow("3 scrolled, blocks")
            << 5000 << 3 << 17 << SENSOR_GYROSCOPE << -30 << 4 << false << true;
        QTest::newRow("17 off the blocks, blocks")
            << 60000 << 17 << 4097 << SENSOR_ACCELEROMETER << 10 << 3 << false << true;
        QTest::newRow("50, blocks")
            << 40000 << 50 << 333 << SENSOR_GYROSCOPE << 0 << 6 << false << true;
        QTest::newRow("300 scrolled, blocks")
            << 100000 << 300 << 1001 << SENSOR_GYROSCOPE << 0 << 2 << true << true;
        QTest::newRow("max, blocks")
            << 100000 << max << 0 << SENSOR_GYROSCOPE << 0 << 2 << false << true;
        QTest::newRow("max levels, blocks")
            << 100000 << max << 0 << SENSOR_GYROSCOPE << 0 << 2 << true << true;
        QTest::newRow("max, x0.25, blocks")
            << 100000 << max << 0 << SENSOR_NONE << -100 << 0 << false << true;
    }
    void reducedEqualsEverySample()
    {
        QFETCH(int, count);
        QFETCH(int, spp);
        QFETCH(int, scroll);
        QFETCH(int, sensor);
        QFETCH(int, offset);
        QFETCH(int, amp);
        QFETCH(bool, levels);
        QFETCH(bool, blocks);
        for (unsigned seed = 1; seed <= 3; ++seed) {
            randomRecording(count, seed * 7919u + unsigned(spp), levels);
            if (blocks)
                BuildSampleLevels(0);
            QCOMPARE(sampleLevels(0) != nullptr, blocks);
            WinInfo[0].SamplesPerPixel = spp;
            WinInfo[0].Offset = offset;
            WinInfo[0].TimeGrid = CalcTimeGrid(0);
            TrendPlotControls c;
            c.ampIndex = amp;
            c.sensorIndex = sensor;
            c.scrollVisible = scroll > 0;
            c.scrollPosition = scroll;
            const QSize size(600, 420);
            const QImage reduced = renderPlot(size, c, CurveDrawing::Reduced);
            const QImage reference = renderPlot(size, c, CurveDrawing::EverySample);
            QCOMPARE(differingPixels(reduced, reference), 0);
            // The curves are really there: a good part of the surface is coloured.
            int white = 0;
            for (int y = 0; y < size.height(); ++y)
                for (int x = 0; x < size.width(); ++x)
                    white += reduced.pixel(x, y) == 0xffffffffu;
            QVERIFY(white < size.width() * size.height() * 95 / 100);
        }
    }

    void blockColumnsEqualTheScan_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("origin");
        QTest::addColumn<int>("visible");
        QTest::addColumn<int>("spp");
        QTest::addColumn<bool>("levels");
        QTest::newRow("columns inside one block") << 5000 << 3 << 4000 << 10 << false;
        QTest::newRow("a block per column") << 5000 << 0 << 5000 << 16 << false;
        QTest::newRow("one off the blocks") << 5000 << 1 << 4999 << 17 << true;
        QTest::newRow("across 256-blocks") << 20000 << 250 << 19000 << 300 << false;
        QTest::newRow("across 4096-blocks") << 60000 << 4095 << 55000 << 9000 << true;
        QTest::newRow("whole recording in one column") << 70000 << 0 << 70000 << 70000 << false;
        QTest::newRow("ends inside a block") << 60007 << 59000 << 1007 << 7 << false;
        QTest::newRow("max compression") << 100000 << 0 << 100000 << 179 << true;
        QTest::newRow("max compression, scrolled") << 100000 << 11111 << 88889 << 179 << false;
    }
    // Every value of every column, bit for bit; not-a-number samples, extremes pinned beyond
    // the range and repeated values are in the random recordings.
    void blockColumnsEqualTheScan()
    {
        QFETCH(int, count);
        QFETCH(int, origin);
        QFETCH(int, visible);
        QFETCH(int, spp);
        QFETCH(bool, levels);
        randomRecording(count, unsigned(count + origin), levels);
        BuildSampleLevels(0);
        QVERIFY(sampleLevels(0));
        QCOMPARE(firstDifferentColumn(origin, visible, spp), -1);
    }

    // Random windows of a recording: where they start, how many samples and how many to a
    // column, from one per column to the whole window in one.
    void blockColumnsEqualTheScanAnywhere()
    {
        for (int round = 0; round < 2; ++round) {
            const int count = 90000 + 13 * round;
            randomRecording(count, 4242u + unsigned(round), round == 1);
            BuildSampleLevels(0);
            std::mt19937 rng(99u + unsigned(round));
            for (int k = 0; k < 150; ++k) {
                const int origin = int(rng() % unsigned(count));
                const int visible = 1 + int(rng() % unsigned(count - origin));
                const int spp = 1 + int(rng() % (rng() % 2 ? 64u : unsigned(visible)));
                const int c = firstDifferentColumn(origin, visible, spp);
                QVERIFY2(c == -1, qPrintable(QStringLiteral("origin %1 count %2 spp %3: column %4")
                                                 .arg(origin)
                                                 .arg(visible)
                                                 .arg(spp)
                                                 .arg(c)));
            }
        }
    }

    // The compressed paint takes the columns' extremes from the levels: a spike put into the
    // samples after the levels were built is not drawn until they are built again.
    void compressedPaintReadsTheLevels()
    {
        enterRecording(100000, true, 100, [](SAMPLE_TYPE &s, int i) {
            for (int k = 0; k < 4; ++k)
                s.Nirs_Ave[k] = float(0.1 * k + 0.05 * std::sin(i / 3000.0 + k));
            s.Gyr[0] = float(50 * std::sin(i / 700.0));
        });
        BuildSampleLevels(0);
        WinInfo[0].SamplesPerPixel = 179;
        WinInfo[0].TimeGrid = CalcTimeGrid(0);
        TrendPlotControls c;
        c.sensorIndex = SENSOR_GYROSCOPE;
        const QSize size(600, 420);
        const QImage before = renderPlot(size, c);
        for (int i = 50000; i < 50100; ++i)
            SampleData[0][i].Nirs_Ave[2] = 1e6f;
        QCOMPARE(differingPixels(renderPlot(size, c), before), 0);
        BuildSampleLevels(0);
        const QImage after = renderPlot(size, c);
        QVERIFY(differingPixels(after, before) > 0);
        QCOMPARE(differingPixels(after, renderPlot(size, c, CurveDrawing::EverySample)), 0);
    }
};

QTEST_MAIN(TestCurveReduction)
#include "test_curvereduction.moc"
