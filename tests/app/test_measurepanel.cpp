// The measuring span and the Measure panel on the real main window, driven by QTest key and
// mouse events: Shift-drag and keys, the fit commands, the panel's numbers for a known
// recording, its place beside the graph area, the interval table (click, Copy, Save as CSV)
// and section Measure of the settings file.
#include "app/graphwindow.h"
#include "app/inifile.h"
#include "app/measurepanel.h"
#include "display/span.h"
#include "display/spankeys.h"
#include "tests/app/form1fixture.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDockWidget>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>

namespace {

// 2000 samples at 100 ms from 09:30:00: StO2 70 % for 40 s, then down to 40 % at sample 400
// and back as 70 - 30 exp(-t / 10 s); before that (samples 0..399) it rises linearly from 50 %
// by 0.01 % per sample, and sample 150 is a repeated one. TOHb 0.1 mM throughout. Event marks
// at 700 and 1400.
constexpr double TAU_S = 10.0;

// Gives the StO2 percent stored for sample i. Samples 0..299 rise 50 + 0.01 i, so sample 100 gives
// 51.00. Samples 300..399 hold 70. From sample 400 the value recovers from 40: sample 500, 10 s
// on, gives 70 - 30/e, about 58.96.
double sto2Percent(int i)
{
    if (i < 400)
        return i < 300 ? 50.0 + 0.01 * i : 70.0;
    return 70.0 - 30.0 * std::exp(-(i - 400) * 0.1 / TAU_S);
}

// Fills the free slot with one channel and 2000 samples, marks sample 150 repeated and adds event
// marks at 700 and 1400. It then hands the slot to EntryNewData as if the file dialog had opened
// it. If no slot is free, QVERIFY leaves this helper early.
void enterKnownRecording()
{
    QVERIFY(SetFreeNo());
    const int slot = FreeNo;
    DATA_INFO_TYPE &info = NewInfo[0];
    ClearInfo(info);
    info.DeviceType = DEVICE_VM731;
    setDeviceName(info, QStringLiteral("Vm731-M1"));
    info.NumCH = 1;
    info.Log_Rate = 100;
    info.Log_FatThick = 3.0;
    info.Log_Range[0] = 2;
    info.Log_Range[1] = 125;
    info.Rev2 = true;
    info.Log_start = encodeDateTime({2024, 5, 1, 9, 30, 0, 0});
    ClearEventList(slot);
    const int count = 2000;
    for (int i = 0; i < count; ++i) {
        SAMPLE_TYPE &s = SampleData[slot][i];
        s = SAMPLE_TYPE{};
        s.Time = msToDays(i * 100.0);
        s.Seq = i;
        s.Nirs[0] = 0.05f;
        s.Nirs[1] = 0.02f;
        s.Nirs[2] = 0.1f;
        // StO2 is stored as a fraction in a float, so the panel's values carry float rounding; the
        // SD check below rounds the same way.
        s.Nirs[3] = float(sto2Percent(i) / 100.0);
        s.Acc[0] = 0.5f;
    }
    SampleData[slot][150].Status = STATUS_REPEATED;
    AddEvent(slot, 700);
    AddEvent(slot, 1400);
    info.Ex_count = count;
    // The last sample lies (2000 - 1) x 100 ms = 199.9 s after the start.
    info.Log_end = info.Log_start + msToDays((count - 1) * 100.0);
    OpenDialogFileName = QStringLiteral("/data/known.csv");
    EntryNewData(SOURCE_OPEN_DIALOG);
}

QString cell(QTableWidget *t, int row, int column)
{
    QTableWidgetItem *item = t->item(row, column);
    return item ? item->text() : QStringLiteral("<none>");
}

} // namespace

class TestMeasurePanel : public QObject
{
    Q_OBJECT

    Form1Fixture f;

    // The graph surface of window w, the widget that receives the QTest mouse and key events.
    QWidget *surface(int w) { return WinInfo[w].PaintBox; }
    MeasurePanel *panel() { return control<MeasurePanel>(f.form.get(), "MeasurePanel"); }
    QTableWidget *stats() { return control<QTableWidget>(f.form.get(), "MeasureStatsTable"); }
    QTableWidget *kinetics() { return control<QTableWidget>(f.form.get(), "MeasureKineticsTable"); }
    QTableWidget *intervals() { return control<QTableWidget>(f.form.get(), "IntervalTable"); }
    QString spanText() { return control<QLabel>(f.form.get(), "MeasureSpanLabel")->text(); }
    void openPanel()
    {
        // M1 toggles the panel, so openPanel expects the panel to be hidden before it is called.
        control<QAction>(f.form.get(), "M1")->trigger();
        QVERIFY(panel()->isVisible());
        // The main window lays its dock out when its posted layout request comes.
        QApplication::sendPostedEvents();
    }
    void showIntervals()
    {
        // Tab 1 holds the interval table; the click, Copy and Save tests need it to have rows.
        control<QTabWidget>(f.form.get(), "MeasureTabs")->setCurrentIndex(1);
        QVERIFY(intervals()->rowCount() > 0);
    }
    // The row of a series in a table.
    int rowOf(QTableWidget *t, const QString &heading)
    {
        // Searches column 0 row by row and gives -1 when no row carries the heading.
        for (int r = 0; r < t->rowCount(); ++r) {
            if (cell(t, r, 0) == heading)
                return r;
        }
        return -1;
    }

private slots:
    // The C locale makes the panel's numbers use '.', so they can be compared as text.
    void initTestCase() { QLocale::setDefault(QLocale::c()); }
    void cleanup() { f.stop(); }

    void shiftDragSetsSpanAndPanelFollowsIt()
    {
        f.start();
        enterKnownRecording();
        openPanel();
        QVERIFY(spanText().contains(QStringLiteral("Whole recording: samples 0 to 1999 (2000)")));
        // With the window's starting scale, x 120 lands on sample 100, x 170 on 150 and x 220 on
        // 200.
        QTest::mousePress(surface(0), Qt::LeftButton, Qt::ShiftModifier, QPoint(120, 40));
        QTest::mouseMove(surface(0), QPoint(170, 45));
        QCOMPARE(windowSpan(0), std::optional<SampleSpan>(SampleSpan{100, 150}));
        QVERIFY(spanText().contains(QStringLiteral("Span: samples 100 to 150 (51)")));
        // While the pointer moves, the kinetics wait; the release brings them.
        const int k = rowOf(kinetics(), QStringLiteral("StO2 [%]"));
        // During the drag the kinetics cell is still empty.
        QCOMPARE(cell(kinetics(), k, 1), QString());
        QTest::mouseRelease(surface(0), Qt::LeftButton, Qt::ShiftModifier, QPoint(220, 45));
        QCOMPARE(windowSpan(0), std::optional<SampleSpan>(SampleSpan{100, 200}));
        // After the release the extreme of 100..200 is 51.00, the lowest value: sample 100, 50 +
        // 0.01 x 100.
        QCOMPARE(cell(kinetics(), k, 1), QStringLiteral("51.00"));
        QCOMPARE(CursorWindow, -1); // a Shift-drag is no click
        QCOMPARE(WinInfo[0].Offset, 0);
        QVERIFY2(spanText().contains(QStringLiteral("Start 1 May 2024 09:30:10.000")),
                 qPrintable(spanText()));
        QVERIFY(spanText().contains(QStringLiteral("Duration 10.000 s")));

        // StO2 50 % + 0.01 % per sample over 100..200 without the repeated sample 150.
        const int r = rowOf(stats(), QStringLiteral("StO2 [%]"));
        QVERIFY(r >= 0);
        QCOMPARE(stats()->rowCount(), 2); // TOHb and StO2 are shown
        // The count 100 is samples 100..200 less the repeated 150. The mean 51.50 is the middle of
        // a linear rise over a set symmetric about sample 150. The minimum 51.00 is at sample 100,
        // 10 s in, so 09:30:10; the maximum 52.00 is at sample 200, 09:30:20. A null entry skips
        // the check of its column.
        const QStringList expected = {QStringLiteral("StO2 [%]"),
                                      QStringLiteral("100"),
                                      QStringLiteral("1"),
                                      QStringLiteral("51.50"),
                                      QString(), // SD: below
                                      QStringLiteral("51.00"),
                                      QStringLiteral("09:30:10.000"),
                                      QStringLiteral("52.00"),
                                      QStringLiteral("09:30:20.000"),
                                      QStringLiteral("51.00"),
                                      QStringLiteral("52.00"),
                                      QStringLiteral("1.00"),
                                      QStringLiteral("6.000")};
        for (int c = 0; c < expected.size(); ++c) {
            if (!expected[c].isNull())
                QCOMPARE(cell(stats(), r, c), expected[c]);
        }
        // SD (n - 1) of the 100 values, worked out here sample by sample.
        double sum = 0, sq = 0;
        for (int i = 100; i <= 200; ++i) {
            if (i != 150) {
                // The value makes the same float round trip as when it was stored, so the sums
                // match the panel's.
                const double v = double(float(sto2Percent(i) / 100.0)) * 100.0;
                sum += v;
                sq += v * v;
            }
        }
        // Sample variance (sum of v squared - (sum of v) squared / n) / (n - 1), with n = 100.
        const double sd = std::sqrt((sq - sum * sum / 100) / 99);
        QCOMPARE(cell(stats(), r, 4), QString::number(sd, 'f', 3));
    }

    void keysMoveCursorAndExtendSpan()
    {
        f.start();
        enterKnownRecording();
        openPanel();
        // As in the drag test, x 120 is sample 100.
        QTest::mouseClick(surface(0), Qt::LeftButton, {}, QPoint(120, 40));
        QCOMPARE(CursorIndex, 100);
        // Each Shift+Right moves the cursor one sample and stretches the span with it, from 100 to
        // 103.
        for (int k = 0; k < 3; ++k)
            QTest::keyClick(surface(0), Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(windowSpan(0), std::optional<SampleSpan>(SampleSpan{100, 103}));
        QCOMPARE(CursorIndex, 103);
        const QString cursor = control<QLabel>(f.form.get(), "MeasureCursorLabel")->text();
        // Sample 103 is 10.3 s after the start, and its StO2 is 50 + 0.01 x 103 = 51.03; AccX is
        // Acc[0], 0.5.
        QVERIFY2(cursor.contains(QStringLiteral("sample 103 at 1 May 2024 09:30:10.300")),
                 qPrintable(cursor));
        QVERIFY2(cursor.contains(QStringLiteral("measured")), qPrintable(cursor));
        QVERIFY2(cursor.contains(QStringLiteral("StO2 51.03 %")), qPrintable(cursor));
        QVERIFY2(cursor.contains(QStringLiteral("AccX 0.500 G")), qPrintable(cursor));
        // Escape clears the span, and the panel falls back to the whole recording.
        QTest::keyClick(surface(0), Qt::Key_Escape);
        QVERIFY(!windowSpan(0));
        QVERIFY(spanText().contains(QStringLiteral("Whole recording")));
        // End scrolls to the end and places the cursor on the last sample again.
        QScrollBar *bar = WinInfo[0].ScrollBar;
        QTest::keyClick(surface(0), Qt::Key_End);
        QCOMPARE(bar->value(), bar->maximum());
        QCOMPARE(CursorWindow, 0);
        QCOMPARE(CursorIndex, 1999);
        // QTRY_VERIFY waits, since the readout shows only once pending events have run.
        QTRY_VERIFY(control<QWidget>(f.form.get(), "ReadoutGroupBox")->isVisible());
        // The repeated sample says so.
        QTest::keyClick(surface(0), Qt::Key_Home);
        QTest::mouseClick(surface(0), Qt::LeftButton, {}, QPoint(170, 40));
        QCOMPARE(CursorIndex, 150);
        // A click reaches the panel through the paint it asks for.
        QTRY_VERIFY(
            control<QLabel>(f.form.get(), "MeasureCursorLabel")
                ->text()
                .contains(QStringLiteral("sample 150 at 1 May 2024 09:30:15.000, repeated")));
    }

    void viewCommandsFitAndReturn()
    {
        f.start();
        enterKnownRecording();
        QScrollBar *bar = WinInfo[0].ScrollBar;
        // Scrolling to 300 first lets the test see W1 bring the bar back to 0.
        bar->setValue(300);
        // W1 fits the whole recording: samples per pixel goes to the window's maximum, above 1 for
        // 2000 samples, and the scroll returns to 0.
        control<QAction>(f.form.get(), "W1")->trigger();
        QCOMPARE(WinInfo[0].SamplesPerPixel, WinInfo[0].MaxSamplesPerPixel);
        QVERIFY(WinInfo[0].SamplesPerPixel > 1);
        QCOMPARE(bar->value(), 0);
        setWindowSpan(0, 1500, 1600);
        MeasureWindow = 0;
        // S1 shows the measure window's span 1500..1600 at one sample per pixel. It scrolls to
        // 1499, one sample before the span, capped at the bar's maximum.
        control<QAction>(f.form.get(), "S1")->trigger();
        QCOMPARE(WinInfo[0].SamplesPerPixel, 1);
        QCOMPARE(bar->value(), std::min(1499, bar->maximum()));
    }

    void panelDocksBesideTheGraphArea()
    {
        f.start();
        enterKnownRecording();
        // The graph area's size before the panel opens, for the height comparison below.
        const QRect before = f.form->Panel1->geometry();
        openPanel();
        QVERIFY(!panel()->isFloating());
        // Panel1 is mapped into main-window coordinates, the frame the dock's geometry is in,
        // before the two are compared.
        const QRect area(f.form->Panel1->mapTo(f.form.get(), QPoint(0, 0)), f.form->Panel1->size());
        QVERIFY(!area.intersects(panel()->geometry()));
        QVERIFY(f.form->Panel1->height() < before.height()); // the graphs gave it room
    }

    void kineticsOfKnownRecovery()
    {
        f.start();
        enterKnownRecording();
        openPanel();
        setWindowSpan(0, 0, 1999);
        const int r = rowOf(kinetics(), QStringLiteral("StO2 [%]"));
        QVERIFY(r >= 0);
        // The extreme 40.00 is at sample 400, 40 s after 09:30:00.
        QCOMPARE(cell(kinetics(), r, 1), QStringLiteral("40.00"));
        QCOMPARE(cell(kinetics(), r, 2), QStringLiteral("09:30:40.000"));
        // Baseline: the first 30 s, 50 % + 0.01 % per sample for samples 0..299 less sample
        // 150: 50 + 0.01 x 44700 / 299.
        QCOMPARE(cell(kinetics(), r, 3), QStringLiteral("51.49"));
        // Half of baseline - extreme is regained at 70 - 30 exp(-t / 10 s) >= 45.75 %, first at
        // 2.2 s on the 100 ms grid.
        QCOMPARE(cell(kinetics(), r, 4), QStringLiteral("2.200"));
        // The fitted time constant comes out as TAU_S, the one used to build the data.
        QCOMPARE(cell(kinetics(), r, 5), QStringLiteral("10.000"));
        QCOMPARE(cell(kinetics(), r, 6), QStringLiteral("1.0000"));
        // TOHb is flat: its lowest sample is the first, inside the baseline window.
        const int t = rowOf(kinetics(), QStringLiteral("TOHb [mM]"));
        QCOMPARE(cell(kinetics(), t, 4), QStringLiteral("extreme inside the baseline window"));
        // One fit line is drawn, for series 3, starting at sample 400 where the extreme lies.
        const QList<FitLine> &fits = windowFitLines(0);
        QCOMPARE(fits.size(), 1);
        QCOMPARE(fits[0].series, 3);
        QCOMPARE(fits[0].from, 400);
        // The baseline window follows the spin box.
        control<QSpinBox>(f.form.get(), "MeasureBaselineSpinBox")->setValue(20);
        QCOMPARE(cell(kinetics(), r, 3), QStringLiteral("50.99")); // 50 + 0.01 x 19750 / 199
        // Hidden, the panel draws no fit.
        control<QAction>(f.form.get(), "M1")->trigger();
        QVERIFY(windowFitLines(0).isEmpty());
    }

    void intervalRowClickSetsSpanAndScrolls()
    {
        f.start();
        enterKnownRecording();
        openPanel();
        showIntervals();
        // The two event marks split the recording into three intervals: 0..699, 700..1399 and
        // 1400..1999.
        QCOMPARE(intervals()->rowCount(), 3);
        QCOMPARE(cell(intervals(), 1, 1), QStringLiteral("700"));
        QCOMPARE(cell(intervals(), 1, 2), QStringLiteral("1399"));
        const QRect rect = intervals()->visualItemRect(intervals()->item(1, 0));
        // Clicking the second row selects 700..1399 and scrolls to one sample before it, as S1
        // does.
        QTest::mouseClick(intervals()->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(windowSpan(0), std::optional<SampleSpan>(SampleSpan{700, 1399}));
        QCOMPARE(WinInfo[0].ScrollBar->value(), std::min(699, WinInfo[0].ScrollBar->maximum()));
    }

    void copyPutsTabSeparatedTable()
    {
        f.start();
        enterKnownRecording();
        openPanel();
        showIntervals();
        QTest::mouseClick(control<QPushButton>(f.form.get(), "IntervalCopyButton"), Qt::LeftButton);
        const QStringList lines =
            QApplication::clipboard()->text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 4);
        const QStringList header = lines[0].split(QLatin1Char('\t'));
        QCOMPARE(header.first(), QStringLiteral("Interval"));
        QVERIFY(header.contains(QStringLiteral("Mean [%]")));
        QVERIFY(header.contains(QStringLiteral("Tau [s]")));
        const QStringList first = lines[1].split(QLatin1Char('\t'));
        QCOMPARE(first.size(), header.size());
        // The first interval is samples 0..699, from 09:30:00.000 to 699 x 100 ms = 69.9 s later.
        QCOMPARE(first.mid(0, 5), (QStringList{"1", "0", "699", "2024-05-01 09:30:00.000",
                                               "2024-05-01 09:31:09.900"}));
        QCOMPARE(first[6], QStringLiteral("699")); // used: all but the repeated one
        QCOMPARE(first[7], QStringLiteral("1"));
    }

    void saveWritesCsvOrReportsFailure()
    {
        f.start();
        enterKnownRecording();
        openPanel();
        showIntervals();
        const QString good = f.dir->filePath(QStringLiteral("intervals.csv"));
        const QString bad = f.dir->filePath(QStringLiteral("no/such/folder/intervals.csv"));
        // The save dialog answers good on the first click and bad on the second.
        f.prompts.saveAnswers = QStringList{good, bad};
        auto *save = control<QPushButton>(f.form.get(), "IntervalSaveButton");
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(f.prompts.messages().isEmpty());
        const QByteArray csv = readSettings(good);
        QVERIFY(csv.startsWith("Interval,From sample,To sample,Start,End,Duration [s],"));
        // Four CRLFs: the header and three interval rows.
        QCOMPARE(csv.count("\r\n"), 4);
        // The second interval starts at sample 700, 70.000 s after 09:30:00.
        QVERIFY(csv.contains("\r\n2,700,1399,2024-05-01 09:31:10.000,"));
        QTest::mouseClick(save, Qt::LeftButton);
        // The failed save shows one Error prompt and creates nothing at the bad path.
        QCOMPARE(f.prompts.messages(), QStringList{QStringLiteral("Unable to create file.")});
        QCOMPARE(f.prompts.shown.last().kind, ScriptedPrompts::Kind::Error);
        QVERIFY(!QFile::exists(bad));
    }

    // Each row writes only the listed keys under [Measure]. A value out of range or not a number
    // takes its default, area 8, baseline 30 and series 3, while the other keys keep what is
    // stored: Area=0x4 is read as 4 though Series=10 is refused.
    void settingsOutOfRangeTakeDefaults_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<int>("area");
        QTest::addColumn<int>("baseline");
        QTest::addColumn<int>("series");
        QTest::newRow("stored") << QByteArray("Area=2\nBaseline=45\nSeries=0\n") << 2 << 45 << 0;
        QTest::newRow("no such edge") << QByteArray("Area=3\n") << 8 << 30 << 3;
        QTest::newRow("baseline 0") << QByteArray("Baseline=0\n") << 8 << 30 << 3;
        // Baseline values 0 and 3601 both fall outside the accepted range.
        QTest::newRow("baseline over an hour") << QByteArray("Baseline=3601\n") << 8 << 30 << 3;
        QTest::newRow("series 10") << QByteArray("Series=10\nArea=0x4\n") << 4 << 30 << 3;
        QTest::newRow("not numbers") << QByteArray("Area=left\nBaseline=\n") << 8 << 30 << 3;
    }
    void settingsOutOfRangeTakeDefaults()
    {
        QFETCH(QByteArray, section);
        QFETCH(int, area);
        QFETCH(int, baseline);
        QFETCH(int, series);
        writeSettings(f.iniPath(), "[Measure]\n" + section);
        IniFile ini(f.iniPath(), f.prompts);
        const MeasureSettings s = readMeasureSettings(ini);
        QCOMPARE(s.area, area);
        QCOMPARE(s.baseline, baseline);
        QCOMPARE(s.series, series);
    }

    void settingsSectionRoundTrip()
    {
        f.start();
        openPanel();
        // Baseline 45 and a 260 px dock height are set before close, which writes section Measure.
        control<QSpinBox>(f.form.get(), "MeasureBaselineSpinBox")->setValue(45);
        f.form->resizeDocks({panel()}, {260}, Qt::Vertical);
        QApplication::sendPostedEvents();
        f.form->close();
        const QByteArray text = readSettings(f.iniPath());
        QVERIFY2(text.contains("[Measure]\r\nVisible=1\r\nFloating=0\r\nArea=8\r\n"),
                 text.constData());
        QVERIFY(text.contains("Baseline=45\r\nSeries=3\r\n"));
        // The panel's settings, taken before the window is destroyed, give the height the next
        // window must restore.
        const MeasureSettings stored = panel()->settings();
        // reset destroys the window, so start builds a new one that reads the same settings file.
        f.form.reset();
        f.start();
        QVERIFY(panel()->isVisible());
        QApplication::sendPostedEvents(); // laid out
        QCOMPARE(panel()->height(), stored.height);
        QVERIFY(control<QAction>(f.form.get(), "M1")->isChecked());
        QCOMPARE(control<QSpinBox>(f.form.get(), "MeasureBaselineSpinBox")->value(), 45);
        // Closed again: the section keeps the panel hidden for the next run.
        control<QAction>(f.form.get(), "M1")->trigger();
        f.form->close();
        QVERIFY(readSettings(f.iniPath()).contains("[Measure]\r\nVisible=0\r\n"));
    }
};

QTEST_MAIN(TestMeasurePanel)
#include "test_measurepanel.moc"
