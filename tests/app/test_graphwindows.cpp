// The graph windows on the real main window: entering recordings, the layout of one to four
// windows in both arrangements, hiding by the check boxes, scroll ranges, closing with
// compaction and the series switches.
#include "app/graphwindow.h"
#include "tests/app/form1fixture.h"

#include <QCheckBox>
#include <QPaintEvent>
#include <QGroupBox>
#include <QLabel>
#include <QScreen>
#include <QScrollBar>
#include <QToolButton>

// The regions the paint events of one widget asked for, in order.
class PaintRegions : public QObject
{
public:
    // The filter is parented to the watched widget, so it is deleted with it, and only paints that
    // arrive after construction are recorded.
    explicit PaintRegions(QWidget *widget) : QObject(widget), m_widget(widget)
    {
        widget->installEventFilter(this);
    }
    // Each paint event's region, oldest first; tests clear it to count only the paints that follow
    // a change.
    QList<QRegion> regions;
    // True only when the latest recorded paint covered the whole widget, because subtracting its
    // region from the full rect leaves nothing; with no paint recorded yet it is false.
    bool lastWasWhole() const
    {
        return !regions.isEmpty() && (QRegion(m_widget->rect()) - regions.last()).isEmpty();
    }

protected:
    // Returning false lets every event, paint included, still reach the widget, so the filter only
    // observes.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            regions.append(static_cast<QPaintEvent *>(event)->region());
        return false;
    }

private:
    QWidget *m_widget;
};

class TestGraphWindows : public QObject
{
    Q_OBJECT

    Form1Fixture f;

    // The graph windows are laid out inside Panel1, so expected geometries are computed from its
    // size.
    QSize area() const { return f.form->Panel1->size(); }
    QWidget *panel(int w) const { return WinInfo[w].Panel; }
    // Slots are zero-based and button names one-based: slot 0 gives "Graph1SpeedButton".
    static QToolButton *closeButton(Form1 *form, int w)
    {
        const QByteArray name = "Graph" + QByteArray::number(w + 1) + "SpeedButton";
        return control<QToolButton>(form, name.constData());
    }

    // Each recording gets count samples and its loop index as phase; a failing QVERIFY returns
    // from this helper only, so the calling test goes on after the failure is logged.
    void enterRecordings(int n, int count = 3000)
    {
        for (int i = 0; i < n; ++i) {
            Recording r;
            r.count = count;
            r.phase = i;
            QVERIFY(enterRecording(r));
        }
    }

private slots:
    // QTest runs cleanup after every test function and data row, so each one starts from a fresh
    // fixture.
    void cleanup() { f.stop(); }

    // One window fills the whole area and needs no channel group; the second entry brings in the
    // group with two check boxes, while the arrangement group stays hidden until a third window.
    void entryShowsNextWindow()
    {
        Form1 *w = f.start();
        enterRecordings(1);
        QVERIFY(panel(0)->isVisible());
        QCOMPARE(panel(0)->geometry(), QRect(QPoint(0, 0), area()));
        QVERIFY(!control<QGroupBox>(w, "CHGroupBox")->isVisible());
        QVERIFY(control<QCheckBox>(w, "CH1CheckBox")->isChecked());
        enterRecordings(1);
        QVERIFY(control<QGroupBox>(w, "CHGroupBox")->isVisible());
        QVERIFY(control<QCheckBox>(w, "CH2CheckBox")->isVisible());
        QVERIFY(!control<QCheckBox>(w, "CH3CheckBox")->isVisible());
        QVERIFY(!control<QCheckBox>(w, "CH4CheckBox")->isVisible());
        QVERIFY(!control<QGroupBox>(w, "ArrangeGroupBox")->isVisible());
    }

    // Eight rows: one to four windows, each in mode 0 and mode 1.
    void layout_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("mode");
        for (int n = 1; n <= 4; ++n) {
            for (int mode = 0; mode <= 1; ++mode)
                QTest::addRow("%d windows, mode %d", n, mode) << n << mode;
        }
    }
    void layout()
    {
        QFETCH(int, count);
        QFETCH(int, mode);
        Form1 *w = f.start();
        enterRecordings(count);
        // With two or fewer windows the arrangement group is hidden (checked below), so its button
        // can't be clicked and the slot is called directly with 1.
        if (mode == 1) {
            if (count > 2)
                control<QToolButton>(w, "SpeedButton2")->click();
            else
                w->SpeedButton1Click(1);
        }
        QCOMPARE(ArrangeMode, mode);
        const int cw = area().width();
        const int ch = area().height();
        for (int k = 0; k < count; ++k) {
            QRect expected;
            // With an area of 800 by 600, three windows in mode 0 are 800 by 200 at y 0, 200, 400;
            // four in mode 1 fill columns first: (0,0), (0,300), (400,0), (400,300), each 400 by
            // 300; mode 1 with two windows still stacks.
            if (count == 1)
                expected = QRect(0, 0, cw, ch);
            else if (mode == 0 || count == 2)
                expected = QRect(0, k * (ch / count), cw, ch / count);
            else
                expected = QRect(k < 2 ? 0 : cw / 2, k % 2 ? ch / 2 : 0, cw / 2, ch / 2);
            QCOMPARE(panel(k)->geometry(), expected);
            QVERIFY(panel(k)->isVisible());
        }
        // Slots past the entered count must stay hidden.
        for (int k = count; k < SLOT_COUNT; ++k)
            QVERIFY(!panel(k)->isVisible());
        QCOMPARE(control<QGroupBox>(w, "ArrangeGroupBox")->isVisible(), count > 2);
        // The stacked button returns to one column.
        if (mode == 1 && count > 2) {
            control<QToolButton>(w, "SpeedButton1")->click();
            QCOMPARE(ArrangeMode, 0);
            QCOMPARE(panel(0)->width(), cw);
        }
    }

    void layoutFollowsMainWindow()
    {
        Form1 *w = f.start();
        enterRecordings(2);
        w->resize(1400, 900);
        // The graph area follows the main window, keeping a fixed margin of 118 by 101 pixels
        // inside the central widget.
        QCOMPARE(area(), w->centralWidget()->size() - QSize(118, 101));
        QCOMPARE(panel(1)->geometry(),
                 QRect(0, area().height() / 2, area().width(), area().height() / 2));
    }

    // Four windows in two columns; hiding window 1 removes it from the layout, so the visible
    // windows are placed by rank: [2] takes the first quarter and [4], the third visible one, the
    // top of the second column.
    void hidingRelaysByRank()
    {
        Form1 *w = f.start();
        enterRecordings(4);
        control<QToolButton>(w, "SpeedButton2")->click();
        control<QCheckBox>(w, "CH1CheckBox")->click();
        QVERIFY(!panel(0)->isVisible());
        // A hidden panel is expected parked at 200 by 100 at the origin.
        QCOMPARE(panel(0)->geometry(), QRect(0, 0, 200, 100));
        QCOMPARE(panel(1)->geometry(), QRect(0, 0, area().width() / 2, area().height() / 2));
        QCOMPARE(panel(3)->geometry().topLeft(), QPoint(area().width() / 2, 0));
        QVERIFY(control<QGroupBox>(w, "ArrangeGroupBox")->isVisible());
        for (const char *n : {"CH2CheckBox", "CH3CheckBox", "CH4CheckBox"})
            control<QCheckBox>(w, n)->click();
        for (int k = 0; k < SLOT_COUNT; ++k)
            QVERIFY(!panel(k)->isVisible());
        // With nothing shown the arrangement group keeps its visibility.
        w->ArrangeGroupBox->show();
        // Hiding only removes windows from view, so WindowCount stays 4 even with all of them
        // hidden.
        w->GetSettings();
        QVERIFY(w->ArrangeGroupBox->isVisible());
        QCOMPARE(WindowCount, 4);
    }

    void scrollRangeFollowsPlotWidth()
    {
        f.start();
        enterRecordings(1, 5000);
        // The plot is 40 pixels narrower than the paint box; with a box of 800 the plot is 760,
        // the bar maximum 5000 - 760 = 4240 and MaxSamplesPerPixel (5000 + 759) / 760 = 7, the
        // ceiling of 5000 / 760.
        const int plot = WinInfo[0].PaintBox->width() - 40;
        // The paint box is 4 pixels narrower than the graph area.
        QCOMPARE(WinInfo[0].PaintBox->width(), area().width() - 4);
        QScrollBar *bar = WinInfo[0].ScrollBar;
        QVERIFY(bar->isVisible());
        QCOMPARE(bar->maximum(), 5000 - plot);
        QCOMPARE(bar->value(), 0);
        QCOMPARE(WinInfo[0].MaxSamplesPerPixel, (5000 + plot - 1) / plot);
        // The drawing surface ends at the scroll bar.
        QCOMPARE(WinInfo[0].PaintBox->geometry().bottom() + 1, bar->geometry().top());
        QCOMPARE(bar->height(), 17);
    }

    // A bar at its end must stay at the new end after a resize, and the resize must drop the zoom
    // back to one sample per pixel, bringing TimeGrid from 60000 to 10000.
    void resizeClampsAndReturnsToOneSamplePerPixel()
    {
        Form1 *w = f.start();
        enterRecordings(1, 5000);
        QScrollBar *bar = WinInfo[0].ScrollBar;
        bar->setValue(bar->maximum());
        WinInfo[0].SamplesPerPixel = 5;
        WinInfo[0].TimeGrid = 60000;
        w->resize(1400, 700);
        const int plot = WinInfo[0].PaintBox->width() - 40;
        QCOMPARE(bar->maximum(), 5000 - plot);
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(WinInfo[0].SamplesPerPixel, 1);
        QCOMPARE(WinInfo[0].TimeGrid, 10000);
    }

    // 300 samples fit in the plot, so no scrolling is possible and there is no compression to
    // allow.
    void shortRecordingHasNoScrollBar()
    {
        f.start();
        enterRecordings(1, 300);
        QVERIFY(!WinInfo[0].ScrollBar->isVisible());
        QCOMPARE(WinInfo[0].MaxSamplesPerPixel, 1);
        // The surface then reaches down to the bevel.
        QCOMPARE(WinInfo[0].PaintBox->geometry().bottom() + 1, panel(0)->height() - 2);
    }

    // 1000 samples need a bar at the starting size but fit once the window is 1200 wide; the bar
    // is then hidden and its value goes back to 0.
    void enlargingUntilItFitsHidesScrollBar()
    {
        Form1 *w = f.start();
        enterRecordings(1, 1000);
        QVERIFY(WinInfo[0].ScrollBar->isVisible());
        WinInfo[0].ScrollBar->setValue(20);
        w->resize(1200, 700);
        QVERIFY(!WinInfo[0].ScrollBar->isVisible());
        QCOMPARE(WinInfo[0].ScrollBar->value(), 0);
        QCOMPARE(WinInfo[0].MaxSamplesPerPixel, 1);
    }

    // A step of whole pixel columns moves the picture and paints only a part; a step off the
    // columns, a cursor to take away, a new compression or a change that asked for no repaint
    // paints the whole surface.
    void panPaintsPartOnlyWhereThePictureCanMove_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("part");
        QTest::newRow("whole columns") << "columns" << true;
        QTest::newRow("back by whole columns") << "back" << true;
        QTest::newRow("off the columns") << "off" << false;
        QTest::newRow("cursor shown in the window") << "cursor" << false;
        QTest::newRow("compression changed") << "compression" << false;
        QTest::newRow("series hidden without a repaint") << "hidden" << false;
    }
    // 20000 samples at 4 per pixel starting at 400; a step of 4 * 8 = 32 samples is exactly 8
    // columns, one more sample is off the columns, and at 8 per pixel 8 * 8 = 64 samples is again
    // 8 columns but under a new compression.
    void panPaintsPartOnlyWhereThePictureCanMove()
    {
        QFETCH(QString, change);
        QFETCH(bool, part);
        f.start();
        enterRecordings(1, 20000);
        QScrollBar *bar = WinInfo[0].ScrollBar;
        QVERIFY(bar->isVisible());
        WinInfo[0].SamplesPerPixel = 4;
        bar->setValue(400);
        if (change == "cursor") // drawn, and taken away by the pan
            CursorWindow = 0, CursorIndex = 500;
        // Forces a full paint and waits for it, so the pan is measured against a settled surface;
        // the filter is installed before the event loop delivers that paint.
        WinInfo[0].PaintBox->update();
        auto *paints = new PaintRegions(WinInfo[0].PaintBox);
        QTRY_VERIFY(paints->lastWasWhole());
        // Only paints caused by the pan are counted from here.
        paints->regions.clear();
        int next = 400 + 4 * 8;
        if (change == "back")
            next = 400 - 4 * 8;
        else if (change == "off")
            next = 400 + 4 * 8 + 1;
        else if (change == "compression")
            WinInfo[0].SamplesPerPixel = 8, next = 400 + 8 * 8;
        else if (change == "hidden")
            DataVisible[2] = false;
        bar->setValue(next);
        // QTRY waits for the first paint and processEvents then flushes any later ones, so exactly
        // one paint is expected for the step.
        QTRY_VERIFY(!paints->regions.isEmpty());
        QCoreApplication::processEvents();
        QCOMPARE(paints->lastWasWhole(), !part);
        QCOMPARE(paints->regions.size(), 1);
        if (part) // the edge zones and the columns uncovered, not the middle
            QVERIFY(!paints->regions.last().contains(WinInfo[0].PaintBox->rect().center()));
        // DataVisible is global state, so the switch turned off for the "hidden" row is turned
        // back on.
        DataVisible[2] = true;
    }

    // Closing window 2 of three moves window 3's recording, offset and label into slot 1, yet slot
    // 1 keeps its own LinkBase of 9 rather than taking 5; recording 1 is disabled and slot 2 is
    // cleared.
    void closingMiddleOfThreeCompacts()
    {
        Form1 *w = f.start();
        enterRecordings(3);
        control<QCheckBox>(w, "CHLinkCheckBox")->setChecked(true);
        const QString third = WinInfo[2].InfoLabel->text();
        WinInfo[2].Offset = 30;
        WinInfo[2].LinkBase = 5;
        WinInfo[1].LinkBase = 9;
        control<QToolButton>(w, "Graph2SpeedButton")->click();
        QCOMPARE(WindowCount, 2);
        QCOMPARE(WinInfo[1].DataNo, 2);
        QCOMPARE(WinInfo[1].Offset, 30);
        QCOMPARE(WinInfo[1].LinkBase, 9);
        QCOMPARE(WinInfo[1].InfoLabel->text(), third);
        QVERIFY(!DataInfo[1].Enable);
        QCOMPARE(WinInfo[2].DataNo, -1);
        QCOMPARE(WinInfo[2].Offset, 0);
        QVERIFY(WinInfo[2].InfoLabel->text().isEmpty());
        QVERIFY(!control<QCheckBox>(w, "CH3CheckBox")->isVisible());
        QVERIFY(!control<QCheckBox>(w, "CH3CheckBox")->isChecked());
        QVERIFY(control<QGroupBox>(w, "CHGroupBox")->isVisible());
        // With two windows left the link check box stays checked.
        QVERIFY(control<QCheckBox>(w, "CHLinkCheckBox")->isChecked());
        QCOMPARE(panel(1)->geometry(),
                 QRect(0, area().height() / 2, area().width(), area().height() / 2));
        QVERIFY(!panel(2)->isVisible());
        // The next recording goes into the freed slot and the third window position.
        enterRecordings(1);
        // The freed recording index 1 is reused by the next entry.
        QCOMPARE(WinInfo[2].DataNo, 1);
    }

    // Compression, scroll value and single step must travel with the recording when it moves into
    // another slot.
    void closingMovesCompressionWhenSizeStays()
    {
        // Four windows in two columns; closing [2] leaves three quarters of the same size, so
        // no resize returns the moved measurement to one sample per pixel.
        Form1 *w = f.start();
        enterRecordings(4, 20000);
        control<QToolButton>(w, "SpeedButton2")->click();
        WinInfo[2].SamplesPerPixel = 5;
        WinInfo[2].ScrollBar->setValue(1234);
        WinInfo[2].ScrollBar->setSingleStep(5);
        const QSize quarter = panel(2)->size();
        control<QToolButton>(w, "Graph2SpeedButton")->click();
        QCOMPARE(WinInfo[1].DataNo, 2);
        QCOMPARE(WinInfo[1].SamplesPerPixel, 5);
        QCOMPARE(WinInfo[1].ScrollBar->value(), 1234);
        QCOMPARE(WinInfo[1].ScrollBar->singleStep(), 5);
        // In the three-window two-column layout the former [3] lands in slot 1 at the bottom of
        // the first column and the former [4] in slot 2 at the top of the second.
        QCOMPARE(panel(1)->geometry(), QRect(QPoint(0, quarter.height()), quarter));
        QCOMPARE(WinInfo[2].DataNo, 3);
        QCOMPARE(panel(2)->geometry(), QRect(QPoint(quarter.width(), 0), quarter));
        QVERIFY(!panel(3)->isVisible());
        QVERIFY(!control<QCheckBox>(w, "CH4CheckBox")->isVisible());
        QVERIFY(control<QGroupBox>(w, "ArrangeGroupBox")->isVisible());
    }

    void closingRepaintsMovedWindows_data()
    {
        QTest::addColumn<int>("closed");
        for (int w = 0; w < 3; ++w)
            QTest::addRow("close [%d] of four in two columns", w + 1) << w;
    }
    void closingRepaintsMovedWindows()
    {
        // The quarters keep their size, so nothing but the close itself can tell the moved
        // windows to draw their new recordings: what is on screen must be the new picture.
        QFETCH(int, closed);
        Form1 *w = f.start();
        enterRecordings(4, 3000);
        control<QToolButton>(w, "SpeedButton2")->click();
        // Lets the layout and first paints reach the screen before closing.
        QCoreApplication::processEvents();
        QTest::qWait(50);
        closeButton(w, closed)->click();
        QCoreApplication::processEvents();
        QTest::qWait(50);
        // Only slots from the closed one up to the new count received another recording; each
        // screen capture is compared with a fresh render of the same paint box.
        for (int k = closed; k < WindowCount; ++k) {
            QWidget *box = WinInfo[k].PaintBox;
            const QRect onWindow(box->mapTo(w, QPoint(0, 0)), box->size());
            const QImage shown = w->screen()
                                     ->grabWindow(w->winId(), onWindow.x(), onWindow.y(),
                                                  onWindow.width(), onWindow.height())
                                     .toImage()
                                     .convertToFormat(QImage::Format_RGB32);
            const QImage fresh = box->grab().toImage().convertToFormat(QImage::Format_RGB32);
            QVERIFY2(shown == fresh,
                     qPrintable(QStringLiteral("window [%1] shows a stale plot").arg(k + 1)));
        }
    }

    // Hiding [3] and closing [1] moves the hidden state with the recording: slot 1 is unchecked
    // and hidden while its check box stays visible, and slot 0, the only shown window, fills the
    // area.
    void closingCarriesHiddenState()
    {
        Form1 *w = f.start();
        enterRecordings(3);
        control<QCheckBox>(w, "CH3CheckBox")->click();
        control<QToolButton>(w, "Graph1SpeedButton")->click();
        QVERIFY(control<QCheckBox>(w, "CH1CheckBox")->isChecked());
        QVERIFY(!control<QCheckBox>(w, "CH2CheckBox")->isChecked());
        QVERIFY(control<QCheckBox>(w, "CH2CheckBox")->isVisible());
        QVERIFY(panel(0)->isVisible());
        QVERIFY(!panel(1)->isVisible());
        QCOMPARE(panel(0)->geometry(), QRect(QPoint(0, 0), area()));
    }

    // Dropping to one window hides the channel group, clears the link check box and restores the
    // plain device line in the status bar.
    void closingOneOfTwo()
    {
        Form1 *w = f.start();
        enterRecordings(2);
        control<QCheckBox>(w, "CHLinkCheckBox")->setChecked(true);
        control<QToolButton>(w, "Graph1SpeedButton")->click();
        QCOMPARE(WindowCount, 1);
        QCOMPARE(WinInfo[0].DataNo, 1);
        QCOMPARE(panel(0)->geometry(), QRect(QPoint(0, 0), area()));
        QVERIFY(!control<QGroupBox>(w, "CHGroupBox")->isVisible());
        QVERIFY(!control<QCheckBox>(w, "CHLinkCheckBox")->isChecked());
        QCOMPARE(w->statusText(), QString("Device Type:Vm731"));
    }

    // Closing the last window resets the device type, removes the cursor and sets slot 0's
    // TimeGrid and MaxSamplesPerPixel back to 1.
    void closingTheLastWindow()
    {
        Form1 *w = f.start();
        enterRecordings(1);
        CursorWindow = 0;
        CursorIndex = 5;
        control<QToolButton>(w, "Graph1SpeedButton")->click();
        QCOMPARE(WindowCount, 0);
        QCOMPARE(CurDeviceType, 0);
        QCOMPARE(CursorWindow, -1);
        QCOMPARE(WinInfo[0].TimeGrid, 1);
        QCOMPARE(WinInfo[0].MaxSamplesPerPixel, 1);
        QVERIFY(!panel(0)->isVisible());
        // The close button of a free window does nothing.
        w->Graph1SpeedButtonClick(2);
        QCOMPARE(WindowCount, 0);
    }

    // After the two clicks series 0 is on and series 3 off; the STO2 readout is hidden inside the
    // readout group while the OXHb readout stays shown.
    void seriesSwitches()
    {
        Form1 *w = f.start();
        enterRecordings(1);
        control<QCheckBox>(w, "Region1Data1CheckBox")->click();
        control<QCheckBox>(w, "Region1Data4CheckBox")->click();
        QVERIFY(DataVisible[0]);
        QVERIFY(!DataVisible[3]);
        QVERIFY(!control<QLabel>(w, "STO2Label")->isVisibleTo(w->ReadoutGroupBox));
        QVERIFY(control<QLabel>(w, "OXHbLabel")->isVisibleTo(w->ReadoutGroupBox));
    }
};

// The class is declared in this source file, so moc's output for it is included here for Q_OBJECT
// to link.
QTEST_MAIN(TestGraphWindows)
#include "test_graphwindows.moc"
