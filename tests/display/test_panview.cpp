// Panning by moving the picture: a picture painted at one view, moved as a pan plans and
// painted afresh where the plan says, must be the picture painted whole at the new view,
// pixel for pixel; and the plan must refuse whatever it cannot move exactly.
#include "display/panview.h"
#include "display/span.h"
#include "display/trendplotpaint.h"
#include "tests/display/plotfixture.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTest>
#include <cmath>

namespace {

// Checks planPan, which lets a trend plot pan by shifting pixels already painted and repainting
// only the uncovered part. The tests fill slot 0 and window 0 with a generated recording through
// enterWaves, paint the surface whole, and record that with notePainted. For each pan they ask
// planPan for a step, shift the step's moved rectangle by dx with moveRect, and repaint the step's
// repaint region part by part. They then note that partial paint and compare every pixel with a
// fresh whole paint at the same view. The refusal test changes one thing between the noted paint
// and the plan, expects no move, and expects refusals to continue until the next whole paint.
// cleanup calls forgetPicture(-1) after each row.
constexpr int SAMPLES = 20000;

// A recording with slow waves, noise, a few blanks and event marks, in slot 0 and window 0.
void enterWaves(bool rev2, uint32_t seed)
{
    // A fixed seed makes every run produce the same recording, so a failing pixel reproduces.
    QRandomGenerator random(seed);
    enterRecording(SAMPLES, rev2, 100, [&random](SAMPLE_TYPE &s, int i) {
        for (int k = 0; k < SERIES_COUNT; ++k) {
            // Each series k gets its own wave period and amplitude, plus noise of at most 0.0099,
            // so neighbouring columns differ and a shift off by one column shows.
            const double wave = std::sin(i / (40.0 + 13 * k)) * 0.05 * (k + 1);
            s.Nirs[k] = float(0.1 + wave + random.bounded(100) * 1e-4);
        }
        // Series 3 is overwritten with a wider, slower wave around 0.6.
        s.Nirs[3] = float(0.6 + std::sin(i / 90.0) * 0.2);
        for (int k = 0; k < 3; ++k) {
            s.Acc[k] = float(std::sin(i / (25.0 + 7 * k)) * 1.5);
            s.Gyr[k] = float(std::cos(i / (31.0 + 5 * k)) * 180 + random.bounded(50));
        }
        // One sample in each 997, where i % 997 is 500, is a NaN blank in series 1, so gaps fall
        // inside moved and repainted areas alike.
        if (i % 997 == 500)
            s.Nirs[1] = NAN;
        // The averaged series are copies of the raw ones.
        for (int k = 0; k < SERIES_COUNT; ++k)
            s.Nirs_Ave[k] = s.Nirs[k];
    });
    // Twelve event marks about 1500 samples apart, starting at 700 with up to 399 samples of
    // jitter. Entry 12 is set to -1 after them.
    for (int n = 0; n < 12; ++n)
        EventList[0][n] = 700 + n * 1500 + int(random.bounded(400));
    EventList[0][12] = -1;
    CalcAverageData(0);
}

// Controls for a view whose first sample is first, with the scroll bar shown and the C locale, so
// the label texts do not depend on the machine.
TrendPlotControls controlsAt(int first, int sensor)
{
    TrendPlotControls c;
    c.scrollVisible = true;
    c.scrollPosition = first;
    c.sensorIndex = sensor;
    c.locale = QLocale::c();
    return c;
}

// The whole surface painted whole, or each rectangle of a region as a part on its own.
void paintInto(QImage &image, const QRegion &region, const TrendPlotControls &controls)
{
    QPainter painter(&image);
    painter.setFont(surfaceFont());
    // A region covering the whole image takes the whole-paint path with its own white fill. A
    // smaller region is painted one rectangle at a time, each given white as its background.
    if (region == QRegion(image.rect())) {
        painter.fillRect(image.rect(), Qt::white);
        PaintBox1Paint(painter, image.size(), 0, controls);
        return;
    }
    for (const QRect &r : region)
        PaintBox1PaintPart(painter, image.size(), 0, controls, r, Qt::white);
}

// Moves rect's pixels dx to the right, as the window system does for a scroll.
void moveRect(QImage &image, const QRect &rect, int dx)
{
    // The source pixels are copied first, so the overlapping draw reads them unchanged. The clip
    // drops whatever shifts past the rectangle's edge.
    const QImage copy = image.copy(rect);
    QPainter painter(&image);
    painter.setClipRect(rect);
    painter.drawImage(rect.topLeft() + QPoint(dx, 0), copy);
}

// Counts the differing pixels and stores the first one, in row order, in first. first is left
// untouched when no pixel differs.
int differing(const QImage &a, const QImage &b, QPoint *first)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y) && n++ == 0)
                *first = QPoint(x, y);
    return n;
}

} // namespace

class TestPanView : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { forgetPicture(-1); }

    // A run of pans from one picture, each moved and partly repainted, against the picture
    // painted whole at every step.
    void movedPictureIsTheWholePaint_data()
    {
        QTest::addColumn<int>("spp");
        QTest::addColumn<int>("sensor");
        QTest::addColumn<bool>("rev2");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("start");
        QTest::addColumn<QList<int>>("moves"); // in columns, + moves the view later
        QTest::addColumn<bool>("extras");      // a span, a fit line and the cursor off-window
        // Small, single, backward and one 40-column pans, so every step size meets the
        // moved-picture path.
        const QList<int> steps{8, 8, 1, 3, -5, 40, -8, 2};
        QTest::newRow("1 per pixel, Hb only")
            << 1 << 0 << false << QSize(900, 300) << 0 << steps << false;
        QTest::newRow("1 per pixel, gyroscope")
            << 1 << 2 << true << QSize(900, 420) << 130 << steps << true;
        QTest::newRow("16 per pixel, accelerometer")
            << 16 << 1 << true << QSize(700, 420) << 1600 << steps << true;
        QTest::newRow("40 per pixel, levels read")
            << 40 << 2 << true << QSize(400, 380) << 40 << QList<int>{8, 8, 8, -8, 3} << true;
        // Starts 560 columns of 16 samples before the end of the recording, so the pans run into
        // the end.
        QTest::newRow("reaching the end") << 16 << 2 << true << QSize(640, 400)
                                          << SAMPLES - 16 * 560 << QList<int>{8, 8, 8, 20} << true;
        // QList<int>(40, 8) is forty pans of 8 columns each.
        QTest::newRow("two columns of a wide screen")
            << 1 << 2 << true << QSize(1857, 960) << 0 << QList<int>(40, 8) << false;
        QTest::newRow("two columns of a wide screen, 16 per pixel")
            << 16 << 2 << true << QSize(1857, 960) << 0 << QList<int>(40, 8) << false;
        QTest::newRow("small surface")
            << 2 << 2 << true << QSize(260, 300) << 10 << QList<int>{8, -3, 30} << true;
    }
    void movedPictureIsTheWholePaint()
    {
        QFETCH(int, spp);
        QFETCH(int, sensor);
        QFETCH(bool, rev2);
        QFETCH(QSize, size);
        QFETCH(int, start);
        QFETCH(QList<int>, moves);
        QFETCH(bool, extras);
        enterWaves(rev2, 7);
        WinInfo[0].SamplesPerPixel = spp;
        WinInfo[0].MaxSamplesPerPixel = 64;
        WinInfo[0].TimeGrid = spp == 1 ? 5000 : 60000;
        // The span and the fit line are placed relative to start in columns times spp, so they lie
        // on the first view and slide with the pans.
        if (extras) {
            setWindowSpan(0, start + 100 * spp, start + 300 * spp);
            FitLine fit;
            fit.series = 2;
            fit.from = start + 50 * spp;
            fit.to = start + 400 * spp;
            fit.a = 0.12;
            fit.b = 0.05;
            fit.tauS = 3 * spp;
            setWindowFitLines(0, {fit});
        }
        QImage shown(size, QImage::Format_RGB32);
        int first = start;
        TrendPlotControls controls = controlsAt(first, sensor);
        paintInto(shown, QRegion(shown.rect()), controls);
        // true notes a whole paint. After each pan below, false notes the partial one.
        QVERIFY(notePainted(0, size, controls, true));
        for (int move : moves) {
            // A pan of m columns advances the first sample by m * spp, and the pixels move the
            // other way, so step.dx is -m.
            first += move * spp;
            controls = controlsAt(first, sensor);
            const PanStep step = planPan(0, size, surfaceFont(), controls, 1.0);
            QVERIFY2(step.move, qPrintable(QStringLiteral("move %1").arg(move)));
            QCOMPARE(step.dx, -move);
            moveRect(shown, step.moved, step.dx);
            paintInto(shown, step.repaint, controls);
            QVERIFY(notePainted(0, size, controls, false));
            QImage whole(size, QImage::Format_RGB32);
            paintInto(whole, QRegion(whole.rect()), controls);
            QPoint where;
            const int n = differing(shown, whole, &where);
            QVERIFY2(n == 0, qPrintable(QStringLiteral("%1 pixels differ after moving %2, the "
                                                       "first at %3,%4")
                                            .arg(n)
                                            .arg(move)
                                            .arg(where.x())
                                            .arg(where.y())));
            // Most of the surface is moved, not painted.
            QVERIFY(step.moved.width() > size.width() / 3);
        }
    }

    // What the plan refuses, each from a picture just painted whole at 1000.
    void refusals_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("part of a column") << "unaligned";
        QTest::newRow("compression changed") << "spp";
        QTest::newRow("size changed") << "size";
        QTest::newRow("farther than the surface") << "far";
        QTest::newRow("fractional pixel ratio") << "ratio";
        QTest::newRow("cursor changed without a repaint") << "cursor";
        QTest::newRow("scaling changed without a repaint") << "amp";
        QTest::newRow("picture forgotten") << "forgotten";
        QTest::newRow("a partial paint at another view") << "mixed";
    }
    void refusals()
    {
        QFETCH(QString, change);
        enterWaves(true, 3);
        WinInfo[0].SamplesPerPixel = 4;
        WinInfo[0].MaxSamplesPerPixel = 64;
        const QSize size(600, 400);
        TrendPlotControls controls = controlsAt(1000, 2);
        QVERIFY(notePainted(0, size, controls, true));
        QSize at = size;
        double ratio = 1.0;
        // The base pan is 8 columns of 4 samples, which the last check shows is accepted, and each
        // row changes one thing from it. One sample past a column boundary is not a whole column.
        // 600 columns is the full surface width. In the mixed row, notePainted itself refuses a
        // partial paint noted at another view, and that spoils the picture for planning.
        controls.scrollPosition = 1000 + 4 * 8;
        if (change == "unaligned")
            controls.scrollPosition = 1000 + 4 * 8 + 1;
        else if (change == "spp")
            WinInfo[0].SamplesPerPixel = 8;
        else if (change == "size")
            at = QSize(601, 400);
        else if (change == "far")
            controls.scrollPosition = 1000 + 4 * 600;
        else if (change == "ratio")
            ratio = 1.5;
        else if (change == "cursor")
            CursorWindow = 0, CursorIndex = 1100;
        else if (change == "amp")
            controls.ampIndex = 4;
        else if (change == "forgotten")
            forgetPicture(0);
        else if (change == "mixed")
            QVERIFY(!notePainted(0, size, controlsAt(1004, 2), false));
        QVERIFY(!planPan(0, at, surfaceFont(), controls, ratio).move);
        // Refused once, refused until a whole paint.
        QVERIFY(!planPan(0, size, surfaceFont(), controlsAt(1000 + 4 * 16, 2), 1.0).move);
        // Once a whole paint is noted again, the plain 8-column pan is accepted.
        QVERIFY(notePainted(0, size, controlsAt(1000, 2), true));
        QVERIFY(planPan(0, size, surfaceFont(), controlsAt(1000 + 4 * 8, 2), 1.0).move);
    }
};

// QTEST_MAIN rather than the GUI-less form, since these tests paint text with a font.
QTEST_MAIN(TestPanView)
#include "test_panview.moc"
