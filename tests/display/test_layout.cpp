// Layout rules without widgets: places of the shown windows, scroll ranges after a resize,
// the compression limit, the record moves of closing a window and what closing one window or
// all of them leaves in the store.
#include "display/displaystate.h"
#include "display/layout.h"

#include <QTest>

// Checks the layout and window-store rules through plain functions and the shared globals WinInfo,
// DataInfo, WindowCount, CurDeviceType and the cursor. arrangeGraphs places the checked windows in
// an 882 by 449 area, and maxSamplesPerPixelOf and fitScrollRange size the compression and the
// scroll bar for a plot width. releaseWindow and releaseAllWindows close windows in the store. The
// release tests first seed the globals through enterWindows. They then watch each record move or
// each freed window through a callback, which lets them check both the order of the steps and the
// state the callback sees at each one.
class TestLayout : public QObject
{
    Q_OBJECT

    // Windows [1].. showing the windows named by the digits of windows, a cursor in window cursor.
    static void enterWindows(const QString &windows, int cursor)
    {
        // Each row starts from freshly reset globals, so the rows do not depend on one another or
        // on their order.
        ResetStore();
        ResetDisplayState();
        for (int w = 0; w < windows.size(); ++w) {
            // Digit w of windows is the slot shown in window w, so "2130" puts slot 2 in window 0
            // and slot 0 in window 3. Each slot that is used is also enabled.
            const int s = windows.at(w).digitValue();
            DataInfo[s].Enable = true;
            WinInfo[w].DataNo = s;
            // Distinct per-window values (window 0 gets Offset 10 and LinkBase 100, window 1 gets
            // 20 and 200) let the release test tell which fields stay with a window after records
            // shift.
            WinInfo[w].Offset = 10 * (w + 1);
            WinInfo[w].LinkBase = 100 * (w + 1);
        }
        WindowCount = int(windows.size());
        // The device type and the cursor index 42 are set so the release tests can see whether
        // closing resets them. A cursor of -1 means no cursor and leaves the index at -1 as well.
        CurDeviceType = DEVICE_VM731;
        CursorWindow = cursor;
        CursorIndex = cursor == -1 ? -1 : 42;
    }
    // The slot of every window, "-" for a free one.
    static QString windowSlots()
    {
        // Each window's slot digit in window order, so closing window 0 of "2130" should read
        // "130-".
        QString text;
        for (const WINDOW_INFO_TYPE &w : WinInfo)
            text += w.DataNo == -1 ? QChar(u'-') : QChar(u'0' + w.DataNo);
        return text;
    }
    // One character per slot index: the digit when DataInfo marks the slot enabled, "-" otherwise.
    // For example, "01-3" means slots 0, 1 and 3 are enabled.
    static QString enabledSlots()
    {
        QString text;
        for (int s = 0; s < SLOT_COUNT; ++s)
            text += DataInfo[s].Enable ? QChar(u'0' + s) : QChar(u'-');
        return text;
    }

private slots:
    // With one or two checked windows the mode makes no difference. With three or more, mode 0
    // stacks rows of equal height (449 / 3 = 149 for three, 449 / 4 = 112 for four). Mode 1 makes
    // two 441-pixel columns of 224-pixel cells, filling the left column top to bottom first. The
    // arrange control is visible only in the rows with three or more windows.
    void arrange_data()
    {
        QTest::addColumn<QString>("checked"); // "1011": windows [1], [3], [4] checked
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<QRect>>("places"); // of the checked windows, in order
        QTest::addColumn<bool>("arrangeVisible");
        QTest::newRow("one fills") << "0100" << 0 << QList<QRect>{{0, 0, 882, 449}} << false;
        QTest::newRow("one fills in columns")
            << "0001" << 1 << QList<QRect>{{0, 0, 882, 449}} << false;
        QTest::newRow("two stacked")
            << "1100" << 0 << QList<QRect>{{0, 0, 882, 224}, {0, 224, 882, 224}} << false;
        QTest::newRow("two stacked whatever the mode")
            << "1010" << 1 << QList<QRect>{{0, 0, 882, 224}, {0, 224, 882, 224}} << false;
        QTest::newRow("three stacked")
            << "1110" << 0 << QList<QRect>{{0, 0, 882, 149}, {0, 149, 882, 149}, {0, 298, 882, 149}}
            << true;
        QTest::newRow("three in columns")
            << "1110" << 1 << QList<QRect>{{0, 0, 441, 224}, {0, 224, 441, 224}, {441, 0, 441, 224}}
            << true;
        QTest::newRow("four stacked") << "1111" << 0
                                      << QList<QRect>{{0, 0, 882, 112},
                                                      {0, 112, 882, 112},
                                                      {0, 224, 882, 112},
                                                      {0, 336, 882, 112}}
                                      << true;
        QTest::newRow("four in columns") << "1111" << 1
                                         << QList<QRect>{{0, 0, 441, 224},
                                                         {0, 224, 441, 224},
                                                         {441, 0, 441, 224},
                                                         {441, 224, 441, 224}}
                                         << true;
        // Hidden window 0 takes no place, so windows 1 to 3 get the first three column places, as
        // windows 0 to 2 would.
        QTest::newRow("ranks skip hidden")
            << "0111" << 1 << QList<QRect>{{0, 0, 441, 224}, {0, 224, 441, 224}, {441, 0, 441, 224}}
            << true;
    }
    void arrange()
    {
        QFETCH(QString, checked);
        QFETCH(int, mode);
        QFETCH(QList<QRect>, places);
        QFETCH(bool, arrangeVisible);
        // c[w] is true when character w of checked is '1'.
        bool c[SLOT_COUNT];
        for (int w = 0; w < SLOT_COUNT; ++w)
            c[w] = checked.at(w) == u'1';
        const GraphArrangement a = arrangeGraphs(c, mode, QSize(882, 449));
        QCOMPARE(a.shownCount, places.size());
        // k walks the expected places, which list only the checked windows, so it advances only on
        // a checked window.
        int k = 0;
        for (int w = 0; w < SLOT_COUNT; ++w) {
            QCOMPARE(a.shown[w], c[w]);
            if (c[w])
                QCOMPARE(a.place[w], places[k++]);
        }
        QCOMPARE(a.arrangeVisible, arrangeVisible);
    }

    void noneShown()
    {
        // With no window checked, shownCount is 0 even in column mode.
        const bool c[SLOT_COUNT] = {};
        const GraphArrangement a = arrangeGraphs(c, 1, QSize(882, 449));
        QCOMPARE(a.shownCount, 0);
    }

    // The expected values are count / plot rounded up. 1000 / 300 gives 4, 900 / 300 is exactly 3,
    // and one sample more, 901, needs 4. The largest recording, 720000 samples over 1840 pixels,
    // gives 391.3, rounded up to 392.
    void maxSamplesPerPixel_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("plot");
        QTest::addColumn<int>("expected");
        QTest::newRow("1000 in 300") << 1000 << 300 << 4;
        QTest::newRow("multiple") << 900 << 300 << 3;
        QTest::newRow("one more") << 901 << 300 << 4;
        QTest::newRow("fits") << 300 << 300 << 1;
        QTest::newRow("largest recording") << 720000 << 1840 << 392;
    }
    void maxSamplesPerPixel()
    {
        QFETCH(int, count);
        QFETCH(int, plot);
        QFETCH(int, expected);
        QCOMPARE(maxSamplesPerPixelOf(count, plot), expected);
    }

    // Each row gives the scroll bar before (visible, maximum, position), the plot width and the
    // sample count, then the expected result. When the recording is longer than the plot, the
    // maximum is count - plot: 1000 - 300 = 700, 1000 - 400 = 600. A position that still fits is
    // kept; one past the new maximum is clamped to it, so 690 becomes 600.
    void fit_data()
    {
        QTest::addColumn<bool>("visible");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("plot");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("changed");
        QTest::addColumn<bool>("newVisible");
        QTest::addColumn<int>("newMaximum");
        QTest::addColumn<int>("newPosition");
        QTest::addColumn<int>("maxSpp");
        // A bar that appears starts at position 0.
        QTest::newRow("appears at 0")
            << false << 0 << 0 << 300 << 1000 << true << true << 700 << 0 << 4;
        QTest::newRow("stays, position kept")
            << true << 700 << 500 << 400 << 1000 << true << true << 600 << 500 << 3;
        QTest::newRow("stays, position clamped")
            << true << 700 << 690 << 400 << 1000 << true << true << 600 << 600 << 3;
        // When the plot holds every sample the bar hides and its position goes to 0, while its old
        // maximum of 700 is left as it was.
        QTest::newRow("disappears when it fits")
            << true << 700 << 300 << 1000 << 1000 << true << false << 700 << 0 << 1;
        // changed is false only here, where the bar was hidden and stays hidden.
        QTest::newRow("hidden and fits: nothing")
            << false << 0 << 0 << 500 << 200 << false << false << 0 << 0 << 1;
        // One sample more than the plot width needs the bar with maximum 1 and a compression of 2.
        QTest::newRow("one sample longer")
            << false << 0 << 0 << 300 << 301 << true << true << 1 << 0 << 2;
    }
    void fit()
    {
        QFETCH(bool, visible);
        QFETCH(int, maximum);
        QFETCH(int, position);
        QFETCH(int, plot);
        QFETCH(int, count);
        // The current scroll state goes in as a brace list in visible, maximum, position order. In
        // every row the resulting samplesPerPixel is 1.
        const ScrollFit f = fitScrollRange({visible, maximum, position}, plot, count);
        QTEST(f.changed, "changed");
        QTEST(f.scroll.visible, "newVisible");
        QTEST(f.scroll.maximum, "newMaximum");
        QTEST(f.scroll.position, "newPosition");
        QTEST(f.maxSamplesPerPixel, "maxSpp");
        QCOMPARE(f.samplesPerPixel, 1);
    }

    // 340 gives 300, so 40 pixels come off the surface width. Widths of 40 and 0 both give 1, not
    // 0 or less.
    void plotWidthNeverBelowOne()
    {
        QCOMPARE(plotWidthOf(340), 300);
        QCOMPARE(plotWidthOf(40), 1);
        QCOMPARE(plotWidthOf(0), 1);
    }

    // Window 2 gets a full record in aggregate order and is moved into window 1. DataNo, TimeGrid,
    // Offset, both compressions and LastPos must arrive, while window 1's own LinkBase 11 and
    // LinkHold true survive the move.
    void moveKeepsLinkFields()
    {
        ResetStore();
        WinInfo[2] = {3,     60000,   -25,     5,       8,       1234,   77,
                      false, nullptr, nullptr, nullptr, nullptr, nullptr};
        WinInfo[1].LinkBase = 11;
        WinInfo[1].LinkHold = true;
        moveWindowRecord(1, 2);
        const WINDOW_INFO_TYPE &w = WinInfo[1];
        QCOMPARE(w.DataNo, 3);
        QCOMPARE(w.TimeGrid, 60000);
        QCOMPARE(w.Offset, -25);
        QCOMPARE(w.SamplesPerPixel, 5);
        QCOMPARE(w.MaxSamplesPerPixel, 8);
        QCOMPARE(w.LastPos, 1234);
        QCOMPARE(w.LinkBase, 11);
        QCOMPARE(w.LinkHold, true);
    }

    // Closing a window shifts each later record one place up, starting next to the closed one.
    // Closing window 0 of "2130" moves 1 to 0, then 2 to 1, then 3 to 2, which leaves "130-" and
    // disables only slot 2.
    void releaseWindow_data()
    {
        QTest::addColumn<QString>("windows");
        QTest::addColumn<int>("closed");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("after");   // windowSlots() afterwards
        QTest::addColumn<QString>("enabled"); // enabledSlots() afterwards
        QTest::addColumn<QString>("moves");   // "to<from" as each record moved
        QTest::addColumn<bool>("cursorRemoved");
        QTest::addColumn<bool>("single");
        QTest::addColumn<bool>("none");
        QTest::newRow("first of four moves the rest up")
            << "2130" << 0 << -1 << "130-"
            << "01-3"
            << "0<1 1<2 2<3" << false << false << false;
        QTest::newRow("middle of three") << "213" << 1 << -1 << "23--"
                                         << "--23"
                                         << "1<2" << false << false << false;
        // Closing the last window moves nothing. Only its slot 3 is disabled.
        QTest::newRow("last of three: nothing moves") << "213" << 2 << -1 << "21--"
                                                      << "-12-"
                                                      << "" << false << false << false;
        // single is set once one window is left, and none once no window is left.
        QTest::newRow("one of two leaves one") << "03" << 0 << -1 << "3---"
                                               << "---3"
                                               << "0<1" << false << true << false;
        QTest::newRow("the only window") << "1" << 0 << -1 << "----"
                                         << "----"
                                         << "" << false << true << true;
        // A cursor in the closed window is removed.
        QTest::newRow("cursor in the closed window") << "213" << 1 << 1 << "23--"
                                                     << "--23"
                                                     << "1<2" << true << false << false;
        // A cursor in window 2, behind closed window 0, is removed too rather than following its
        // record to window 1.
        QTest::newRow("cursor behind the closed window") << "213" << 0 << 2 << "13--"
                                                         << "-1-3"
                                                         << "0<1 1<2" << true << false << false;
        // A cursor in front of the closed window keeps its window and its index 42.
        QTest::newRow("cursor before the closed window stays") << "213" << 1 << 0 << "23--"
                                                               << "--23"
                                                               << "1<2" << false << false << false;
    }
    void releaseWindow()
    {
        QFETCH(QString, windows);
        QFETCH(int, closed);
        QFETCH(int, cursor);
        enterWindows(windows, cursor);
        const int count = int(windows.size());
        QStringList moves;
        // The :: prefix reaches the free function, which this slot of the same name would
        // otherwise hide inside the class.
        const WindowRelease r = ::releaseWindow(closed, [&](int to, int from) {
            // The controls follow each move while the source still holds its record.
            QCOMPARE(WinInfo[to].DataNo, WinInfo[from].DataNo);
            QCOMPARE(WindowCount, count);
            moves << QStringLiteral("%1<%2").arg(to).arg(from);
        });
        // freed is the last used window, count - 1, because the records shift up into the closed
        // one.
        QVERIFY(r.done);
        QCOMPARE(r.freed, count - 1);
        QTEST(windowSlots(), "after");
        QTEST(enabledSlots(), "enabled");
        QTEST(moves.join(u' '), "moves");
        QCOMPARE(WindowCount, count - 1);
        QTEST(r.cursorRemoved, "cursorRemoved");
        // A kept cursor keeps its window and index, while a removed one has both set to -1.
        QCOMPARE(CursorWindow, r.cursorRemoved ? -1 : cursor);
        QCOMPARE(CursorIndex, r.cursorRemoved || cursor == -1 ? -1 : 42);
        QTEST(r.single, "single");
        QTEST(r.none, "none");
        // The device type drops to 0 only when no window is left.
        QCOMPARE(CurDeviceType, r.none ? 0 : DEVICE_VM731);
        // The freed window is free in every field; the interlock base stays with each window.
        QCOMPARE(WinInfo[r.freed].Offset, 0);
        QCOMPARE(WinInfo[r.freed].LastPos, -1);
        for (int w = 0; w < count; ++w)
            QCOMPARE(WinInfo[w].LinkBase, 100 * (w + 1));
    }

    // Rows where releaseWindow must refuse: an index at or past WindowCount, a negative index, or
    // a window whose slot is no longer enabled.
    void releaseChangesNothing_data()
    {
        QTest::addColumn<QString>("windows");
        QTest::addColumn<int>("closed");
        QTest::addColumn<bool>("slotEnabled");
        QTest::newRow("free window") << "01" << 2 << true;
        QTest::newRow("before the first window") << "01" << -1 << true;
        QTest::newRow("after the last window") << "0123" << 4 << true;
        QTest::newRow("slot already free") << "01" << 1 << false;
    }
    void releaseChangesNothing()
    {
        QFETCH(QString, windows);
        QFETCH(int, closed);
        QFETCH(bool, slotEnabled);
        enterWindows(windows, 0);
        // For the disabled-slot row, the slot of the closed window is switched off before the
        // release.
        if (!slotEnabled)
            DataInfo[WinInfo[closed].DataNo].Enable = false;
        const QString before = windowSlots();
        const QString enabled = enabledSlots();
        bool moved = false;
        // The callback only notes whether any move was reported. A refused release must report
        // none.
        const WindowRelease r = ::releaseWindow(closed, [&](int, int) { moved = true; });
        QVERIFY(!r.done);
        QVERIFY(!moved);
        QCOMPARE(windowSlots(), before);
        QCOMPARE(enabledSlots(), enabled);
        QCOMPARE(WindowCount, int(windows.size()));
        QCOMPARE(CurDeviceType, DEVICE_VM731);
        QCOMPARE(CursorWindow, 0);
    }

    // Three and four windows in any slot order, plus an empty store.
    void releaseAll_data()
    {
        QTest::addColumn<QString>("windows");
        QTest::newRow("three windows") << "302";
        QTest::newRow("four windows") << "0123";
        QTest::newRow("none in use") << "";
    }
    // releaseAllWindows frees the windows in order 0, 1, 2 and calls back after each one. At that
    // point window w is already free, every later window still shows its slot, and WindowCount
    // keeps its old value.
    void releaseAll()
    {
        QFETCH(QString, windows);
        // An empty store has no cursor (-1); otherwise the cursor sits in window 0.
        enterWindows(windows, windows.isEmpty() ? -1 : 0);
        const int count = int(windows.size());
        QList<int> freed;
        const WindowRelease r = releaseAllWindows([&](int w) {
            // Window w is free while the windows after it still show their recordings.
            QCOMPARE(WinInfo[w].DataNo, -1);
            for (int k = w + 1; k < count; ++k)
                QCOMPARE(WinInfo[k].DataNo, windows.at(k).digitValue());
            QCOMPARE(WindowCount, count);
            freed << w;
        });
        QList<int> expected;
        for (int w = 0; w < count; ++w)
            expected << w;
        QCOMPARE(freed, expected);
        QCOMPARE(windowSlots(), QString("----"));
        QCOMPARE(enabledSlots(), QString("----"));
        QCOMPARE(WindowCount, 0);
        QCOMPARE(CurDeviceType, 0);
        QCOMPARE(CursorWindow, -1);
        QCOMPARE(CursorIndex, -1);
        // After releasing all windows every flag is set and freed is -1, even for the empty store.
        QVERIFY(r.done && r.cursorRemoved && r.single && r.none);
        QCOMPARE(r.freed, -1);
    }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, which is enough because nothing here
// paints.
QTEST_GUILESS_MAIN(TestLayout)
#include "test_layout.moc"
