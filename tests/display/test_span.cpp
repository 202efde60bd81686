// The measuring span and the cursor keys over a fake of the graph windows' controls: where the
// keys put the cursor, the scroll-then-place rule, Shift extending the span, Esc, the fit
// commands, and the band the renderer draws for a span.
#include "display/displaystate.h"
#include "display/interaction.h"
#include "display/span.h"
#include "display/spankeys.h"
#include "display/spannav.h"
#include "display/spanpaint.h"
#include "store/store.h"
#include "tests/display/plotfixture.h"

#include <QTest>

namespace {

class FakeControls : public InteractionControls
{
public:
    QSize size[SLOT_COUNT];
    bool panel[SLOT_COUNT] = {};
    bool scroll[SLOT_COUNT] = {};
    int pos[SLOT_COUNT] = {};
    int max[SLOT_COUNT] = {};
    int small[SLOT_COUNT] = {};
    int large[SLOT_COUNT] = {};
    QList<int> scrolls; // windows whose position the program set

    QSize surfaceSize(int w) const override { return size[w]; }
    bool panelVisible(int w) const override { return panel[w]; }
    bool scrollVisible(int w) const override { return scroll[w]; }
    int scrollPosition(int w) const override { return pos[w]; }
    int scrollMaximum(int w) const override { return max[w]; }
    void setScrollPosition(int w, int p) override
    {
        if (p == pos[w])
            return;
        pos[w] = p;
        scrolls.append(w);
        interaction::ScrollBar1Change(w, p);
    }
    void setScrollSteps(int w, int s, int l) override
    {
        small[w] = s;
        large[w] = l;
    }
    void repaint(int) override {}
};

// A 300-pixel plot (surface 340 wide) over 1000 samples: scroll maximum 700.
const NavView VIEW{100, 300, 1000, 700, true};

} // namespace

class TestSpan : public QObject
{
    Q_OBJECT

    FakeControls fake;

    void addWindow(int w, int count, int position = 0)
    {
        DataInfo[w].Enable = true;
        DataInfo[w].Ex_count = count;
        DataInfo[w].Log_Rate = 100;
        WinInfo[w].DataNo = w;
        WindowCount = qMax(WindowCount, w + 1);
        fake.size[w] = QSize(340, 232);
        fake.panel[w] = true;
        fake.scroll[w] = count > 300;
        fake.max[w] = qMax(0, count - 300);
        fake.pos[w] = position;
        WinInfo[w].MaxSamplesPerPixel = count / 300 + (count % 300 ? 1 : 0);
        WinInfo[w].LastPos = position;
    }

    void key(int w, int k, Qt::KeyboardModifiers m = {}) { QVERIFY(GraphKeyPress(w, k, m)); }

private slots:
    void init()
    {
        ResetStore();
        ResetDisplayState();
        interaction::ResetInteraction();
        fake = FakeControls{};
        setInteractionControls(&fake);
    }
    void cleanup() { setInteractionControls(nullptr); }

    void keyTargets_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("first");
        QTest::newRow("right inside") << int(NavKey::Right) << 200 << 201 << 100;
        QTest::newRow("right at the edge scrolls one") << int(NavKey::Right) << 399 << 400 << 101;
        QTest::newRow("left at the edge scrolls one") << int(NavKey::Left) << 101 << 100 << 99;
        QTest::newRow("no cursor: first clickable") << int(NavKey::Right) << -1 << 101 << 100;
        QTest::newRow("page down keeps the column") << int(NavKey::PageDown) << 150 << 450 << 400;
        QTest::newRow("page down limited by the end") << int(NavKey::PageDown) << 900 << 999 << 700;
        QTest::newRow("page up to the start") << int(NavKey::PageUp) << 150 << 0 << 0;
        QTest::newRow("home") << int(NavKey::Home) << 500 << 0 << 0;
        QTest::newRow("end") << int(NavKey::End) << 150 << 999 << 700;
    }
    void keyTargets()
    {
        QFETCH(int, key);
        QFETCH(int, current);
        QFETCH(int, target);
        QFETCH(int, first);
        const NavKey k = NavKey(key);
        QCOMPARE(navTarget(k, current, VIEW), target);
        QCOMPARE(navFirst(k, current, target, VIEW), first);
    }

    void clickableSamplesAreThoseAClickReaches()
    {
        // A click reaches x = 21 .. width - 21: samples first + 1 .. first + plotWidth - 1.
        QCOMPARE(clickableSample(100, 100, VIEW), 101);
        QCOMPARE(clickableSample(399, 100, VIEW), 399);
        QCOMPARE(clickableSample(400, 100, VIEW), 399);
        QCOMPARE(clickableSample(0, 0, VIEW), 1);
        const NavView single{0, 300, 1, 0, false};
        QCOMPARE(clickableSample(0, 0, single), -1);
    }

    void sampleUnderPointer_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("spp");
        QTest::addColumn<int>("sample");
        QTest::newRow("1:1") << 120 << 500 << 1 << 600;
        QTest::newRow("compressed") << 120 << 500 << 4 << 900;
        QTest::newRow("left of the plot") << 3 << 500 << 4 << 500;
        QTest::newRow("right of the plot, past the end") << 400 << 0 << 4 << 999;
    }
    void sampleUnderPointer()
    {
        QFETCH(int, x);
        QFETCH(int, first);
        QFETCH(int, spp);
        QFETCH(int, sample);
        QCOMPARE(sampleAtX(x, first, spp, 300, 1000), sample);
    }

    void keyThatScrollsPlacesCursorAgain()
    {
        addWindow(0, 1000, 100);
        CursorWindow = 0;
        CursorIndex = 399; // the last clickable sample
        key(0, Qt::Key_Right);
        QCOMPARE(fake.pos[0], 101);
        QCOMPARE(fake.scrolls, QList<int>{0});
        QCOMPARE(CursorWindow, 0);
        QCOMPARE(CursorIndex, 400);
        // Every other scroll still removes the cursor.
        fake.setScrollPosition(0, 150);
        QCOMPARE(CursorWindow, -1);
        QCOMPARE(CursorIndex, -1);
    }

    void keyMovesCursorFromAnotherWindow()
    {
        addWindow(0, 1000);
        addWindow(1, 1000);
        CursorWindow = 1;
        CursorIndex = 50;
        key(0, Qt::Key_Left); // window 0 has no cursor: the first clickable sample
        QCOMPARE(CursorWindow, 0);
        QCOMPARE(CursorIndex, 1);
        QCOMPARE(MeasureWindow, 0);
    }

    void compressedWindowReturnsToOneSamplePerPixel()
    {
        addWindow(0, 1000, 200);
        WinInfo[0].SamplesPerPixel = 3;
        key(0, Qt::Key_Right);
        QCOMPARE(WinInfo[0].SamplesPerPixel, 1);
        QCOMPARE(fake.small[0], 1);
        QCOMPARE(fake.large[0], 100);
        QCOMPARE(CursorIndex, 201);
        QCOMPARE(fake.pos[0], 200);
    }

    void shiftKeysExtendSpanFromCursor()
    {
        addWindow(0, 1000, 100);
        CursorWindow = 0;
        CursorIndex = 200;
        key(0, Qt::Key_Right, Qt::ShiftModifier);
        key(0, Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(windowSpan(0), std::optional<SampleSpan>(SampleSpan{200, 202}));
        key(0, Qt::Key_PageUp, Qt::ShiftModifier); // 202 - 300: the start
        QCOMPARE(windowSpan(0), std::optional<SampleSpan>(SampleSpan{0, 200}));
        QCOMPARE(fake.pos[0], 0);
        QCOMPARE(CursorIndex, 1); // sample 0 can carry no cursor; the span reaches it
        key(0, Qt::Key_End, Qt::ShiftModifier);
        QCOMPARE(windowSpan(0), std::optional<SampleSpan>(SampleSpan{200, 999}));
        QCOMPARE(CursorIndex, 999);
        QCOMPARE(fake.pos[0], 700);
        // Without Shift the cursor moves and the span stays; Esc clears it.
        key(0, Qt::Key_Left);
        QCOMPARE(CursorIndex, 998);
        QCOMPARE(windowSpan(0), std::optional<SampleSpan>(SampleSpan{200, 999}));
        // From a cursor moved off the span's end, Shift starts a new span there.
        key(0, Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(windowSpan(0), std::optional<SampleSpan>(SampleSpan{997, 998}));
        key(0, Qt::Key_Escape);
        QVERIFY(!windowSpan(0));
        QCOMPARE(CursorIndex, 997);
        QVERIFY(!GraphKeyPress(0, Qt::Key_A, {}));
    }

    void shiftDragAtAnyCompression()
    {
        addWindow(0, 1000, 100);
        WinInfo[0].SamplesPerPixel = 2;
        SpanDragStart(0, 120); // 100 + 100 x 2
        QCOMPARE(spanDragState(), SpanDragState::Dragging);
        SpanDragMove(0, 70);
        QCOMPARE(windowSpan(0), std::optional<SampleSpan>(SampleSpan{200, 300}));
        SpanDragMove(1, 200); // another window's moves are not this drag's
        SpanDragEnd(0, 20);
        QCOMPARE(windowSpan(0), std::optional<SampleSpan>(SampleSpan{100, 300}));
        QCOMPARE(spanDragState(), SpanDragState::Idle);
        QCOMPARE(fake.pos[0], 100); // no scroll, no cursor change
        QCOMPARE(CursorWindow, -1);
    }

    void spanStaysWithItsRecording()
    {
        addWindow(0, 1000);
        addWindow(1, 800);
        setWindowSpan(1, 500, 400);
        QCOMPARE(windowSpan(1), std::optional<SampleSpan>(SampleSpan{400, 500}));
        QVERIFY(!windowSpan(0));
        WinInfo[0].DataNo = 1; // window [1] closed: [2]'s recording moves up
        QCOMPARE(windowSpan(0), std::optional<SampleSpan>(SampleSpan{400, 500}));
        setWindowSpan(0, -5, 5000); // limited to the recording
        QCOMPARE(windowSpan(0), std::optional<SampleSpan>(SampleSpan{0, 799}));
    }

    void fitRecordingAndBack()
    {
        addWindow(0, 1000, 300);
        addWindow(1, 3000, 10);
        addWindow(2, 3000, 10);
        fake.panel[2] = false; // hidden windows stay as they are
        FitRecording();
        QCOMPARE(WinInfo[0].SamplesPerPixel, 4);
        QCOMPARE(fake.pos[0], 0);
        QCOMPARE(WinInfo[1].SamplesPerPixel, 10);
        QCOMPARE(fake.small[1], 10);
        QCOMPARE(fake.large[1], 1000);
        QCOMPARE(fake.pos[1], 0);
        QCOMPARE(WinInfo[2].SamplesPerPixel, 1);
        QCOMPARE(fake.pos[2], 10);

        setWindowSpan(1, 2500, 2600);
        OneSamplePerPixelAtSpan(1);
        QCOMPARE(WinInfo[1].SamplesPerPixel, 1);
        QCOMPARE(fake.pos[1], 2499);
        // Without a span, the cursor's start; the scroll removes it and it is placed again.
        addWindow(3, 3000, 0);
        WinInfo[3].SamplesPerPixel = 5;
        CursorWindow = 3;
        CursorIndex = 1800;
        OneSamplePerPixelAtSpan(3);
        QCOMPARE(fake.pos[3], 1799);
        QCOMPARE(CursorWindow, 3);
        QCOMPARE(CursorIndex, 1800);
    }

    void bandCoversSpanColumnsOnly()
    {
        ::enterRecording(400, true);
        TrendPlotControls c;
        c.ampIndex = 2;
        const QSize size(600, 432);
        const QImage before = renderPlot(size, c);
        setWindowSpan(0, 100, 199);
        const QImage band = renderPlot(size, c);
        clearWindowSpan(0);
        QCOMPARE(renderPlot(size, c), before);
        // Columns 120..219 inside the frame differ; nothing else does.
        for (int x = 0; x < size.width(); x += 1) {
            bool differs = false;
            for (int y = 0; y < size.height() && !differs; ++y)
                differs = band.pixel(x, y) != before.pixel(x, y);
            QCOMPARE(differs, x >= 120 && x <= 219);
        }
        QVERIFY(band.pixel(150, 16) == before.pixel(150, 16));   // the frame keeps its colour
        QVERIFY(band.pixel(150, 200) != before.pixel(150, 200)); // the inside is tinted
    }

    void fitLineFollowsItsFormula()
    {
        // StO2 0 % throughout (pinned to the bottom); the fit 60 - 30 exp(-t / 5 s) from
        // sample 100 to 299 drawn in black over columns 120..319 only.
        ::enterRecording(400, true);
        setWindowFitLines(0, {FitLine{3, 100, 299, 60.0, 30.0, 5.0}});
        TrendPlotControls c;
        c.ampIndex = 2;
        const QImage image = renderPlot(QSize(600, 432), c);
        const QRgb black = QColor(FIT_LINE_COLOUR).rgb();
        for (int x = 100; x < 340; ++x) {
            // The rising line's lowest pixel in a column is the column's own value.
            int found = -1;
            for (int y = 17; y < 416; ++y) {
                if (image.pixel(x, y) == black)
                    found = y;
            }
            QCOMPARE(found >= 0, x >= 120 && x < 319); // the end point is not drawn
            if (found < 0)
                continue;
            // Its height: 16 + floor((1 - y%) x 400) for the value at the column's sample.
            const double y = (60.0 - 30.0 * std::exp(-(x - 120) * 0.1 / 5.0)) / 100.0;
            const int expected = 16 + int(std::floor((1.0 - y) * 400));
            QVERIFY2(std::abs(found - expected) <= 1, qPrintable(QString::number(x)));
        }
        setWindowFitLines(0, {});
        QCOMPARE(renderPlot(QSize(600, 432), c).pixelColor(200, 250) != QColor(black), true);
    }
};

QTEST_MAIN(TestSpan)
#include "test_span.moc"
