// The mouse, cursor, readout, scrolling and interlock logic over a recording fake of the
// graph windows' controls.
#include "display/displaystate.h"
#include "display/interaction.h"
#include "store/store.h"

#include <QTest>

namespace {

// Stands in for the real window controls: each query reads a per-window array the test fills, and
// each call that would change a control records it so the test can inspect it afterwards.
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
    QList<int> repaints;

    // Each accessor indexes its array by window number without a range check, so tests pass only
    // window numbers below SLOT_COUNT.
    QSize surfaceSize(int w) const override { return size[w]; }
    bool panelVisible(int w) const override { return panel[w]; }
    bool scrollVisible(int w) const override { return scroll[w]; }
    int scrollPosition(int w) const override { return pos[w]; }
    int scrollMaximum(int w) const override { return max[w]; }
    // Behaves like a scroll bar that reports its own moves. When the position actually changes, it
    // feeds the new value back through ScrollBar1Change, which is how linked scrolling reaches
    // other windows in these tests. Setting the position a window already holds returns before
    // that call, so a linked move that lands on a window's current position does not re-enter the
    // interaction.
    void setScrollPosition(int w, int p) override
    {
        if (p == pos[w])
            return;
        pos[w] = p;
        interaction::ScrollBar1Change(w, p);
    }
    void setScrollSteps(int w, int s, int l) override
    {
        small[w] = s;
        large[w] = l;
    }
    // Keeps every repaint request in order, duplicates included, so tests can check both which
    // windows were redrawn and in what sequence.
    void repaint(int w) override { repaints.append(w); }
};

constexpr Qt::MouseButton L = Qt::LeftButton;
constexpr Qt::MouseButton R = Qt::RightButton;

} // namespace

// Each test starts from init, which installs a fresh fake with window 0 showing 2000 samples
// scrolled to 500. With one sample per pixel, a click at x maps to sample 500 + (x - 20); for
// example x = 120 gives 600.
class TestInteraction : public QObject
{
    Q_OBJECT

    FakeControls fake;

    // Window w shows slot w: count samples at 100 ms on a 340 x 232 surface (300-pixel plot).
    void addWindow(int w, int count, int position = 0)
    {
        DataInfo[w].Enable = true;
        DataInfo[w].Ex_count = count;
        DataInfo[w].Log_Rate = 100;
        WinInfo[w].DataNo = w;
        WindowCount = qMax(WindowCount, w + 1);
        fake.size[w] = QSize(340, 232);
        fake.panel[w] = true;
        // A scroll bar appears only when there are more samples than the plot's 300 columns. Its
        // maximum is the first sample of the last full screen, 2000 - 300 = 1700 for window 0.
        fake.scroll[w] = count > 300;
        fake.max[w] = qMax(0, count - 300);
        fake.pos[w] = position;
        // Rounds count / 300 up so the whole recording fits in one screen at maximum compression:
        // 2000 gives 7 and 250 gives 1.
        WinInfo[w].MaxSamplesPerPixel = count / 300 + (count % 300 ? 1 : 0);
        WinInfo[w].LastPos = position;
    }

    // Sends a left press and release. An optional offset moves the pointer between them, and the
    // move event is sent only when that offset is non-zero.
    void click(int w, int x, int y, int wobbleX = 0, int wobbleY = 0)
    {
        interaction::PaintBox1MouseDown(w, L, L, x, y);
        if (wobbleX || wobbleY)
            interaction::PaintBox1MouseMove(w, L, x + wobbleX, y + wobbleY);
        interaction::PaintBox1MouseUp(w, L, {}, x + wobbleX, y + wobbleY);
    }

    // Holds one button from press through a single move to release, so the whole offset arrives as
    // one move.
    void drag(int w, Qt::MouseButton button, int x, int y, int dx, int dy)
    {
        interaction::PaintBox1MouseDown(w, button, button, x, y);
        interaction::PaintBox1MouseMove(w, button, x + dx, y + dy);
        interaction::PaintBox1MouseUp(w, button, {}, x + dx, y + dy);
    }

private slots:
    // Clears all shared state before each test, because the store, the display state and the
    // interaction are globals that tests would otherwise leak into one another.
    void init()
    {
        ResetStore();
        ResetDisplayState();
        interaction::ResetInteraction();
        fake = FakeControls();
        setInteractionControls(&fake);
        addWindow(0, 2000, 500);
    }

    // Removes the fake so no code left over from the test reaches it through the interaction.
    void cleanup() { setInteractionControls(nullptr); }

    void pressAndReleaseWithinDeadZoneIsClick_data()
    {
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("dy");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("offset");
        // A click survives pointer wobble of up to 5 pixels on each axis, and the cursor lands
        // where the button is released: 600 + 4 = 604.
        QTest::newRow("still") << 0 << 0 << 600 << 500 << 0;
        QTest::newRow("4 px right") << 4 << 0 << 604 << 500 << 0;
        QTest::newRow("4 px down") << 0 << 4 << 600 << 500 << 0;
        QTest::newRow("5 px diagonal") << 5 << -5 << 605 << 500 << 0;
        // One pixel past the dead zone becomes a drag instead of a click. A horizontal drag pans
        // by dx samples per pixel, so 500 - 6 = 494, and no cursor is set.
        QTest::newRow("6 px right pans") << 6 << 0 << -1 << 494 << 0;
        QTest::newRow("6 px down shifts") << 0 << 6 << -1 << 500 << 3;
        // When both axes move equally, the vertical case wins: -8 rows shifts the offset by
        // floor(-8 * 100 / 200) = -4.
        QTest::newRow("tie is vertical") << -8 << -8 << -1 << 500 << -4;
    }
    void pressAndReleaseWithinDeadZoneIsClick()
    {
        QFETCH(int, dx);
        QFETCH(int, dy);
        QFETCH(int, cursor);
        QFETCH(int, position);
        QFETCH(int, offset);
        click(0, 120, 100, dx, dy);
        QCOMPARE(CursorIndex, cursor);
        QCOMPARE(CursorWindow, cursor == -1 ? -1 : 0);
        QCOMPARE(fake.pos[0], position);
        QCOMPARE(WinInfo[0].Offset, offset);
    }

    void clickOutsidePlotRemovesCursor_data()
    {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("cursor");
        // Columns 20 and 320 and rows 16 and 216 are the frame; the plot covers x 21..319 and y
        // 17..215.
        QTest::newRow("left frame line") << 20 << 100 << -1;
        QTest::newRow("right frame line") << 320 << 100 << -1;
        QTest::newRow("top band") << 100 << 16 << -1;
        QTest::newRow("bottom band") << 100 << 216 << -1;
        // The outermost plot columns still count: 500 + 1 = 501 and 500 + 299 = 799.
        QTest::newRow("first column") << 21 << 17 << 501;
        QTest::newRow("last column") << 319 << 215 << 799;
    }
    void clickOutsidePlotRemovesCursor()
    {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, cursor);
        click(0, 100, 100);
        QCOMPARE(CursorIndex, 580);
        click(0, x, y);
        QCOMPARE(CursorIndex, cursor);
        // Removing the cursor still asks for a repaint of the window that held it.
        QCOMPARE(fake.repaints.last(), 0);
    }

    void clickPastRecordingEndRemovesCursor()
    {
        // Window 1 starts at sample 0, so x = 50 hits sample 30 and x = 250 hits sample 230.
        // Sample 230 lies past its 200 samples, so that click clears the cursor.
        addWindow(1, 200);
        click(1, 50, 100);
        QCOMPARE(CursorWindow, 1);
        QCOMPARE(CursorIndex, 30);
        click(1, 250, 100);
        QCOMPARE(CursorWindow, -1);
        QCOMPARE(CursorIndex, -1);
    }

    void clickOnCompressedWindowLeavesCursor()
    {
        click(0, 120, 100);
        // With more than one sample per pixel, a click neither moves the cursor nor repaints.
        WinInfo[0].SamplesPerPixel = 2;
        fake.repaints.clear();
        click(0, 200, 100);
        QCOMPARE(CursorIndex, 600);
        QCOMPARE(CursorWindow, 0);
        QVERIFY(fake.repaints.isEmpty());
    }

    void clickInOtherWindowRepaintsOldOne()
    {
        addWindow(1, 1000);
        click(0, 120, 100);
        fake.repaints.clear();
        click(1, 40, 100);
        QCOMPARE(CursorWindow, 1);
        QCOMPARE(CursorIndex, 20);
        // The window that loses the cursor is repainted before the window that gains it.
        QCOMPARE(fake.repaints, QList<int>({0, 1}));
    }

    void releaseOnOtherWindowIsNoClick()
    {
        addWindow(1, 1000);
        interaction::PaintBox1MouseDown(0, L, L, 100, 100);
        // A release on a different window from the press cancels the pending click, as the second
        // release shows.
        interaction::PaintBox1MouseUp(1, L, {}, 100, 100);
        QCOMPARE(CursorWindow, -1);
        // The pending click is gone: a release on the first window does nothing either.
        interaction::PaintBox1MouseUp(0, L, {}, 100, 100);
        QCOMPARE(CursorWindow, -1);
    }

    // Presses and releases at one point: L/R a left/right press, l/r their releases.
    void onlyALeftPressMakesAClickPending_data()
    {
        QTest::addColumn<QString>("events");
        QTest::addColumn<int>("cursor");
        QTest::newRow("left") << "Ll" << 600;
        // Pressing right while left is held leaves the click pending, but releasing right first
        // cancels it. A left release without a left press does nothing.
        QTest::newRow("right pressed while left held") << "LRl" << 600;
        QTest::newRow("right released before left") << "LRrl" << -1;
        QTest::newRow("right only") << "Rl" << -1;
        QTest::newRow("left after right") << "RrLl" << 600;
    }
    void onlyALeftPressMakesAClickPending()
    {
        QFETCH(QString, events);
        QFETCH(int, cursor);
        // Tracks which buttons are down, so each event gets the button state that a real mouse
        // event would carry.
        Qt::MouseButtons held;
        for (const QChar e : events) {
            const Qt::MouseButton button = e.toUpper() == u'L' ? L : R;
            if (e.isUpper()) {
                held |= button;
                interaction::PaintBox1MouseDown(0, button, held, 120, 100);
            } else {
                held &= ~Qt::MouseButtons(button);
                interaction::PaintBox1MouseUp(0, button, held, 120, 100);
            }
        }
        QCOMPARE(CursorIndex, cursor);
    }

    void moveOnOtherWindowIsIgnored()
    {
        addWindow(1, 1000, 100);
        interaction::PaintBox1MouseDown(0, L, L, 100, 100);
        // A move reported by a window other than the one pressed changes neither window.
        interaction::PaintBox1MouseMove(1, L, 200, 100);
        QCOMPARE(fake.pos[1], 100);
        QCOMPARE(fake.pos[0], 500);
    }

    void panFollowsPointerWithinRange_data()
    {
        QTest::addColumn<int>("spp");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("position");
        // Dragging right shows earlier samples: the position falls by dx times samples per pixel.
        // For example, 500 - 3 * 50 = 350.
        QTest::newRow("right shows earlier") << 1 << 100 << 400;
        QTest::newRow("left shows later") << 1 << -100 << 600;
        QTest::newRow("compressed") << 3 << 50 << 350;
        // The result is clamped to the range 0..1700 rather than rejected: 500 - 900 stops at 0,
        // and 500 + 5000 stops at 1700.
        QTest::newRow("stops at 0") << 1 << 900 << 0;
        QTest::newRow("stops at maximum") << 1 << -5000 << 1700;
    }
    void panFollowsPointerWithinRange()
    {
        QFETCH(int, spp);
        QFETCH(int, dx);
        QFETCH(int, position);
        WinInfo[0].SamplesPerPixel = spp;
        drag(0, L, 150, 100, dx, 0);
        QCOMPARE(fake.pos[0], position);
        QCOMPARE(WinInfo[0].LastPos, position);
    }

    void panWithoutScrollBarDoesNothing()
    {
        // This window has 250 samples, so it has no scroll bar and a pan neither moves it nor
        // repaints.
        addWindow(1, 250);
        drag(1, L, 150, 100, 40, 0);
        QCOMPARE(fake.pos[1], 0);
        QVERIFY(fake.repaints.isEmpty());
    }

    void heightDragMovesOffsetAndDoubleClickResets()
    {
        // The offset changes by floor(dy * 100 / 200), so 50 rows gives 25. It stays within
        // -100..100: 21 + 110 stops at 100, and 0 - 150 stops at -100.
        drag(0, L, 150, 100, 0, 50);
        QCOMPARE(WinInfo[0].Offset, 25);
        drag(0, L, 150, 100, 0, -7);
        QCOMPARE(WinInfo[0].Offset, 21); // floor(-700 / 200) = -4
        drag(0, L, 150, 10, 0, 220);
        QCOMPARE(WinInfo[0].Offset, 100);
        fake.repaints.clear();
        // A double click returns the offset to 0 and repaints. A second double click, with the
        // offset already 0, does not repaint.
        interaction::PaintBox1DblClick(0);
        QCOMPARE(WinInfo[0].Offset, 0);
        QCOMPARE(fake.repaints, QList<int>({0}));
        interaction::PaintBox1DblClick(0);
        QCOMPARE(fake.repaints.size(), 1);
        drag(0, L, 150, 210, 0, -300);
        QCOMPARE(WinInfo[0].Offset, -100);
    }

    void directionHoldsUntilNextPress()
    {
        interaction::PaintBox1MouseDown(0, L, L, 150, 100);
        // The first move past the dead zone fixes whether this is a height drag or a pan. That
        // choice holds until the next press, and a release after a drag makes no click.
        interaction::PaintBox1MouseMove(0, L, 150, 150);
        QCOMPARE(WinInfo[0].Offset, 25);
        // Now mostly horizontal: still a height drag.
        interaction::PaintBox1MouseMove(0, L, 50, 150);
        QCOMPARE(fake.pos[0], 500);
        QCOMPARE(WinInfo[0].Offset, 25);
        interaction::PaintBox1MouseUp(0, L, {}, 50, 150);
        QCOMPARE(CursorWindow, -1);
    }

    void compressionDragSteps_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("dx");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("result");
        // A right drag changes samples per pixel by -floor(dx / 50), then clamps the result to
        // 1..maximum. For example, 120 px right gives 5 - 2 = 3, 49 px gives no change, 10 px left
        // gives 5 + 1 = 6, and 51 px left gives 2 + 2 = 4.
        QTest::newRow("120 px right from 5") << 5 << 120 << 7 << 3;
        QTest::newRow("10 px left from 5") << 5 << -10 << 7 << 6;
        QTest::newRow("10 px left at maximum") << 5 << -10 << 5 << 5;
        QTest::newRow("49 px right") << 5 << 49 << 7 << 5;
        QTest::newRow("50 px right") << 5 << 50 << 7 << 4;
        QTest::newRow("far right stops at 1") << 5 << 900 << 7 << 1;
        QTest::newRow("51 px left") << 2 << -51 << 7 << 4;
    }
    void compressionDragSteps()
    {
        QFETCH(int, from);
        QFETCH(int, dx);
        QFETCH(int, maximum);
        QFETCH(int, result);
        WinInfo[0].SamplesPerPixel = from;
        WinInfo[0].MaxSamplesPerPixel = maximum;
        // Compression leaves the scroll position where it was.
        drag(0, R, 200, 100, dx, 0);
        QCOMPARE(WinInfo[0].SamplesPerPixel, result);
        QCOMPARE(fake.pos[0], 500);
        if (result != from) {
            // After a change, the small scroll step equals samples per pixel and the large step is
            // 100 times that. The time grid is also recomputed and the window repainted once.
            QCOMPARE(fake.small[0], result);
            QCOMPARE(fake.large[0], 100 * result);
            QCOMPARE(WinInfo[0].TimeGrid, CalcTimeGrid(0));
            QCOMPARE(fake.repaints, QList<int>({0}));
        } else {
            QVERIFY(fake.repaints.isEmpty());
        }
    }

    void compressionLargeChangeIsCapped()
    {
        WinInfo[0].MaxSamplesPerPixel = 400;
        // A middle drag compresses like a right drag: 299 px left from 1 gives 1 + 6 = 7.
        drag(0, Qt::MiddleButton, 300, 100, -299, 0);
        QCOMPARE(WinInfo[0].SamplesPerPixel, 7);
        interaction::PaintBox1MouseDown(0, R, R, 300, 100);
        // A move of 20000 px asks for 7 + 400, which stops at the maximum of 400. The large step
        // of 100 * 400 = 40000 is held at 32767.
        interaction::PaintBox1MouseMove(0, R, 300 - 50 * 400, 100);
        QCOMPARE(WinInfo[0].SamplesPerPixel, 400);
        QCOMPARE(fake.small[0], 400);
        QCOMPARE(fake.large[0], 32767);
    }

    void verticalRightDragDoesNothing()
    {
        WinInfo[0].MaxSamplesPerPixel = 7;
        // A mostly vertical right drag changes neither compression nor height offset.
        drag(0, R, 200, 100, 3, 80);
        QCOMPARE(WinInfo[0].SamplesPerPixel, 1);
        QCOMPARE(WinInfo[0].Offset, 0);
        QVERIFY(fake.repaints.isEmpty());
    }

    void compressionKeepsCursorForLater()
    {
        click(0, 120, 100);
        WinInfo[0].MaxSamplesPerPixel = 7;
        // A 20 px left drag gives floor(-20 / 50) = -1, so compression goes from 1 to 2, and the
        // cursor index is kept even though clicks are ignored at that compression.
        drag(0, R, 200, 100, -20, 0);
        QCOMPARE(WinInfo[0].SamplesPerPixel, 2);
        QCOMPARE(CursorIndex, 600);
    }

    void scrollMovesAreAbsorbedBelowOneColumn()
    {
        WinInfo[0].SamplesPerPixel = 4;
        WinInfo[0].LastPos = 1000;
        // A scroll change smaller than samples per pixel from LastPos is absorbed: nothing is
        // repainted and LastPos stays put. A change of 4 at 4 samples per pixel is accepted.
        for (int p : {1001, 1002, 1003}) {
            interaction::ScrollBar1Change(0, p);
            QVERIFY(fake.repaints.isEmpty());
            QCOMPARE(WinInfo[0].LastPos, 1000);
        }
        interaction::ScrollBar1Change(0, 1004);
        QCOMPARE(fake.repaints, QList<int>({0}));
        QCOMPARE(WinInfo[0].LastPos, 1004);
        // The distance is measured from the last accepted position: 1001 is 3 from 1004, so it is
        // absorbed, while 1000 is 4 away, so it is accepted.
        interaction::ScrollBar1Change(0, 1001);
        QCOMPARE(fake.repaints.size(), 1);
        interaction::ScrollBar1Change(0, 1000);
        QCOMPARE(fake.repaints.size(), 2);
    }

    void firstScrollChangeIsNeverAbsorbed()
    {
        WinInfo[0].SamplesPerPixel = 4;
        // A LastPos of -1 marks a window with no accepted position yet, so the first change is
        // applied whatever its size.
        WinInfo[0].LastPos = -1;
        interaction::ScrollBar1Change(0, 2);
        QCOMPARE(fake.repaints, QList<int>({0}));
        QCOMPARE(WinInfo[0].LastPos, 2);
    }

    void scrollRemovesOnlyItsOwnCursor()
    {
        addWindow(1, 1000);
        click(0, 120, 100);
        // A scroll removes the cursor only when the cursor belongs to the window being scrolled.
        interaction::ScrollBar1Change(1, 1);
        QCOMPARE(CursorWindow, 0);
        interaction::ScrollBar1Change(0, 501);
        QCOMPARE(CursorWindow, -1);
        QCOMPARE(CursorIndex, -1);
    }

    void scrollOfFreeWindowChangesNothing()
    {
        // Window 2 was never given a slot, so its scroll changes leave LastPos at -1 and do not
        // repaint.
        interaction::ScrollBar1Change(2, 0);
        QCOMPARE(WinInfo[2].LastPos, -1);
        QVERIFY(fake.repaints.isEmpty());
    }

    void interlockMovesByLinkBases()
    {
        fake.pos[0] = 100;
        WinInfo[0].LastPos = 100;
        addWindow(1, 2000, 300);
        // Turning the link on records each window's current position as its base and clears
        // LinkHold. A move then shifts the others by the same distance from their bases: window 0
        // moving 100 to 150 takes window 1 from 300 to 350.
        interaction::CHLinkCheckBoxClick(true);
        QCOMPARE(WinInfo[1].LinkBase, 300);
        QVERIFY(!WinInfo[0].LinkHold);
        fake.setScrollPosition(0, 150);
        QCOMPARE(fake.pos[1], 350);
        QCOMPARE(WinInfo[1].LastPos, 350);

        // Out of range: the other window stays, it is not stopped at its end.
        fake.setScrollPosition(0, 100);
        QCOMPARE(fake.pos[1], 300);
        // A target past the other window's range leaves that window where it is. With a maximum of
        // 320, window 1 does not move to 350. Likewise, window 1 at 50 would put window 0 at 100 -
        // 250, so window 0 stays at 150.
        fake.max[1] = 320;
        fake.setScrollPosition(0, 150);
        QCOMPARE(fake.pos[1], 300);
        fake.setScrollPosition(1, 50);
        QCOMPARE(fake.pos[0], 150);
        fake.setScrollPosition(1, 250);
        QCOMPARE(fake.pos[0], 50);
    }

    void interlockSkipsHiddenWindows()
    {
        addWindow(1, 2000, 300);
        addWindow(2, 2000, 0);
        interaction::CHLinkCheckBoxClick(true);
        // A window with its panel hidden or its scroll bar hidden does not follow the linked move.
        fake.panel[1] = false;
        fake.scroll[2] = false;
        fake.setScrollPosition(0, 520);
        QCOMPARE(fake.pos[1], 300);
        QCOMPARE(fake.pos[2], 0);
    }

    void interlockOffPassesNothing()
    {
        addWindow(1, 2000, 300);
        interaction::CHLinkCheckBoxClick(true);
        interaction::CHLinkCheckBoxClick(false);
        // Turning the link off sets LinkHold on every window, so moves are no longer passed on.
        QVERIFY(WinInfo[0].LinkHold && WinInfo[1].LinkHold);
        fake.setScrollPosition(0, 600);
        QCOMPARE(fake.pos[1], 300);
    }

    void absorbedMoveIsNotPassedOn()
    {
        addWindow(1, 2000, 300);
        interaction::CHLinkCheckBoxClick(true);
        WinInfo[0].SamplesPerPixel = 4;
        // A move of 2 at 4 samples per pixel is absorbed before it is passed on, so the linked
        // window stays at 300.
        fake.setScrollPosition(0, 502);
        QCOMPARE(fake.pos[1], 300);
    }

    void readoutOnlyForASampleOfAWindowInUse_data()
    {
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("i");
        QTest::addColumn<bool>("shown");
        QTest::newRow("first sample") << 0 << 0 << true;
        QTest::newRow("last sample") << 0 << 1999 << true;
        QTest::newRow("past the end") << 0 << 2000 << false;
        QTest::newRow("before the start") << 0 << -1 << false;
        QTest::newRow("free window") << 1 << 0 << false;
        // Window 2's slot number is set to SLOT_COUNT, one past the last slot, so it gets no
        // readout. Window 1 has no slot assigned by addWindow.
        QTest::newRow("slot out of range") << 2 << 0 << false;
        // The sample bound comes from the slot the window shows, not from the window's own number:
        // window 3 uses slot 1's 10 samples.
        QTest::newRow("last of another slot") << 3 << 9 << true;
        QTest::newRow("past the end of another slot") << 3 << 10 << false;
        QTest::newRow("no window") << -1 << 0 << false;
        QTest::newRow("past the last window") << SLOT_COUNT << 0 << false;
    }
    void readoutOnlyForASampleOfAWindowInUse()
    {
        QFETCH(int, w);
        QFETCH(int, i);
        QFETCH(bool, shown);
        // Sets up the unusual cases: window 2 points at a slot that does not exist, and window 3
        // shows slot 1.
        WinInfo[2].DataNo = SLOT_COUNT;
        // Window 3 shows slot 1, which holds fewer samples than slot 3 would.
        DataInfo[1].Enable = true;
        DataInfo[1].Ex_count = 10;
        DataInfo[3].Ex_count = 500;
        WinInfo[3].DataNo = 1;
        QCOMPARE(hasReadout(w, i), shown);
    }

    void readoutFormats_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QStringList>("labels");
        QTest::newRow("plain") << 0 << "C"
                               << QStringList{"0.1235[mM]", "-0.0500[mM]", "12.5000[mM]",
                                              " 65.3[%]"};
        QTest::newRow("comma") << 0 << "de_DE"
                               << QStringList{"0,1235[mM]", "-0,0500[mM]", "12,5000[mM]",
                                              " 65,3[%]"};
        // The blank status wins over repeated and empties every label. Repeated alone, or a device
        // error, shows asterisks with the unit kept.
        QTest::newRow("blank") << int(STATUS_BLANK | STATUS_REPEATED) << "C"
                               << QStringList{"", "", "", ""};
        QTest::newRow("repeated") << int(STATUS_REPEATED) << "C"
                                  << QStringList{"*****[mM]", "*****[mM]", "*****[mM]", "*****[%]"};
        QTest::newRow("device error")
            << int(STATUS_DEVICE_ERROR) << "C"
            << QStringList{"*****[mM]", "*****[mM]", "*****[mM]", "*****[%]"};
    }
    void readoutFormats()
    {
        QFETCH(int, status);
        QFETCH(QString, locale);
        QFETCH(QStringList, labels);
        addWindow(1, 1000);
        // A sample's time is measured from the recording start, so 7000 ms after 14:03:20 gives
        // 14:03:27 in the caption.
        DataInfo[1].Log_start = encodeDateTime({2026, 3, 4, 14, 3, 20, 0});
        SAMPLE_TYPE &s = SampleData[1][70];
        s.Time = msToDays(7000);
        s.Status = static_cast<uint16_t>(status);
        s.Nirs[0] = 0.12346f;
        s.Nirs[1] = -0.05f;
        s.Nirs[2] = 12.5f;
        // The first three channels are shown to four decimals in mM. The fourth is scaled to a
        // percentage with one decimal and a leading space, so 0.6534 gives " 65.3".
        s.Nirs[3] = 0.6534f;
        s.Nirs_Ave[3] = 0.1f; // the plotted average is not what the readout shows
        const ReadoutTexts t = readoutTexts(1, 70, QLocale(locale));
        QCOMPARE(t.caption, QStringLiteral("[2]14:03:27"));
        for (int k = 0; k < 4; ++k)
            QCOMPARE(t.labels[k], labels[k]);
    }

    void captionTimeHasNoLeadingZeroAndLocaleSeparator()
    {
        addWindow(1, 1000);
        DataInfo[1].Log_start = encodeDateTime({2026, 1, 2, 9, 5, 0, 0});
        // 7999 ms shows as 07 seconds, so the seconds are cut off rather than rounded. The hour
        // has no leading zero, and the time separator follows the locale.
        SampleData[1][3].Time = msToDays(7999);
        QCOMPARE(readoutTexts(1, 3, QLocale::c()).caption, QStringLiteral("[2]9:05:07"));
        QCOMPARE(readoutTexts(1, 3, QLocale(QLocale::Finnish, QLocale::Finland)).caption,
                 QStringLiteral("[2]9.05.07"));
    }
};

QTEST_GUILESS_MAIN(TestInteraction)
#include "test_interaction.moc"
