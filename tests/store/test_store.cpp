// Slot choice, entering a measurement, averaging, time grid and date-times of the store.
#include "store/headlesswindow.h"
#include "store/store.h"

#include <QRandomGenerator>
#include <QTest>
#include <set>

// Every test works on the store's global state (DataInfo, WinInfo, SampleData, FreeNo, the event
// lists), and win is the window the store reads the averaging from and writes status and channel
// state to.
class TestStore : public QObject
{
    Q_OBJECT

    HeadlessWindow win;

    // Writes each value to all NIRS series of successive samples from index 0 and sets Ex_count to
    // the number of values. It neither enables the slot nor computes averages; the callers do
    // that.
    void enterSamples(int slot, std::initializer_list<float> values)
    {
        int k = 0;
        for (const float v : values) {
            SampleData[slot][k].Seq = k;
            for (float &n : SampleData[slot][k].Nirs)
                n = v;
            ++k;
        }
        DataInfo[slot].Ex_count = k;
    }

    // Enters a one-sample measurement through SetFreeNo and EntryNewData, the path a file opened
    // from the dialog takes, so the window binding, status and device type are all updated.
    void enter(const char *name, int rate, int type = DEVICE_VM731)
    {
        QVERIFY(SetFreeNo());
        ClearInfo(NewInfo[0]);
        NewInfo[0].DeviceType = type;
        setDeviceName(NewInfo[0], QString::fromLatin1(name));
        NewInfo[0].Log_Rate = rate;
        NewInfo[0].Ex_count = 1;
        EntryNewData(SOURCE_OPEN_DIALOG);
    }

private slots:
    void init()
    {
        // A fresh window and a reset store before every test keep the tests independent of their
        // order.
        win = HeadlessWindow();
        setStoreWindow(&win);
        ResetStore();
    }
    // Detaching keeps the store from holding a pointer to this test's member once the test ends.
    void cleanup() { setStoreWindow(nullptr); }

    void startsEmpty()
    {
        QCOMPARE(WindowCount, 0);
        QCOMPARE(FreeNo, 0);
        for (const WINDOW_INFO_TYPE &w : WinInfo) {
            QCOMPARE(w.DataNo, -1);
            QVERIFY(w.LinkHold);
            QCOMPARE(w.TimeGrid, 1);
            QCOMPARE(w.MaxSamplesPerPixel, 1);
        }
    }

    // FreeNo is the lowest disabled slot and FreeNo2 the next disabled one above it. With 0 and 2
    // taken, that gives 1 and 3. With only 2 free, FreeNo2 is -1, and with none free both are -1
    // and SetFreeNo returns false. These expectations hold only if slots 0..3 are all there are.
    void setFreeNoPicksLowestTwo()
    {
        DataInfo[0].Enable = DataInfo[2].Enable = true;
        QVERIFY(SetFreeNo());
        QCOMPARE(FreeNo, 1);
        QCOMPARE(FreeNo2, 3);
        DataInfo[1].Enable = DataInfo[3].Enable = true;
        DataInfo[2].Enable = false;
        QVERIFY(SetFreeNo());
        QCOMPARE(FreeNo, 2);
        QCOMPARE(FreeNo2, -1);
        DataInfo[2].Enable = true;
        QVERIFY(!SetFreeNo());
        QCOMPARE(FreeNo, -1);
        QCOMPARE(FreeNo2, -1);
    }

    // Rates under 1000 are shown in ms; from 1000 up they are shown in whole seconds, truncated,
    // so 1500 gives 1[sec] and 999 stays 999[ms]. The serial is the text after "Vm731-", which is
    // empty for "short name".
    void entryBindsWindowAndDescribes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("expected");
        const QString head = QStringLiteral("run01.csv(S/N:");
        // Two spaces separate the serial from the start time.
        const QString times = QStringLiteral("  2024/05/01 09:30:00 - 2024/05/01 10:15:42");
        QTest::newRow("ms") << "Vm731-A00123" << 100
                            << head + "A00123" + times + " @100[ms],3.5[mm])";
        QTest::newRow("1000") << "Vm731-A00123" << 1000
                              << head + "A00123" + times + " @1[sec],3.5[mm])";
        QTest::newRow("1500") << "Vm731-A00123" << 1500
                              << head + "A00123" + times + " @1[sec],3.5[mm])";
        QTest::newRow("5000") << "Vm731-A00123" << 5000
                              << head + "A00123" + times + " @5[sec],3.5[mm])";
        QTest::newRow("999") << "Vm731-A00123" << 999
                             << head + "A00123" + times + " @999[ms],3.5[mm])";
        QTest::newRow("short name") << "Vm731-" << 100 << head + times + " @100[ms],3.5[mm])";
    }
    void entryBindsWindowAndDescribes()
    {
        QFETCH(QString, name);
        QFETCH(int, rate);
        QFETCH(QString, expected);
        DATA_INFO_TYPE info;
        ClearInfo(info);
        setDeviceName(info, name);
        info.Log_Rate = rate;
        info.Log_FatThick = 3.5;
        info.Log_start = encodeDateTime({2024, 5, 1, 9, 30, 0, 0});
        info.Log_end = encodeDateTime({2024, 5, 1, 10, 15, 42, 0});
        // The folder is dropped and only the file name opens the description.
        QCOMPARE(describeMeasurement(info, "/data/x/run01.csv", QLocale::c()), expected);
    }

    // The first entry binds window 0 to slot 0, makes its device the current one, sets the status
    // and shows channel 0. The TimeGrid of 10000 matches the "100ms x1" grid.
    void entryShowsNextWindowAndStatus()
    {
        win.averaging = 1;
        enter("Vm732-1", 100, DEVICE_VM732);
        QCOMPARE(WindowCount, 1);
        QCOMPARE(WinInfo[0].DataNo, 0);
        QVERIFY(DataInfo[0].Enable);
        QCOMPARE(CurDeviceType, DEVICE_VM732);
        QCOMPARE(win.statusText, QStringLiteral("Device Type:Vm732"));
        QVERIFY(!win.dispSelectVisible);
        QVERIFY(win.chChecked[0] && win.chVisible[0]);
        QCOMPARE(WinInfo[0].TimeGrid, 10000);

        // The display selector only appears once there are several windows, and the current device
        // type stays that of the first entry.
        enter("Vm731-2", 100);
        enter("Vm731-3", 100);
        QCOMPARE(WindowCount, 3);
        QVERIFY(win.dispSelectVisible);
        QCOMPARE(CurDeviceType, DEVICE_VM732);

        // Closing the first window frees slot 0; the next goes there, shown third... here the
        // store alone: free slot 0 and compact the windows as the layout would.
        DataInfo[0].Enable = false;
        // The windows are compacted by hand, so the next entry lands in the freed slot 0 but is
        // shown in window index 2, the first window past WindowCount.
        WinInfo[0] = WinInfo[1];
        WinInfo[1] = WinInfo[2];
        ResetWindowInfo(2);
        WindowCount = 2;
        enter("Vm731-4", 100);
        QCOMPARE(WinInfo[2].DataNo, 0);
        QCOMPARE(WindowCount, 3);
    }

    // The status is set whenever an entry arrives with no window open, even without CurDeviceType
    // being cleared; an entry into an open set leaves it unchanged. An unrecognised type 7 shows
    // as "Unknown".
    void firstEntryAfterAllClosedSetsStatus()
    {
        enter("Vm732-1", 100, DEVICE_VM732);
        DataInfo[0].Enable = false;
        ResetWindowInfo(0);
        WindowCount = 0;
        CurDeviceType = 0;
        enter("Vm731-1", 100);
        QCOMPARE(win.statusText, QStringLiteral("Device Type:Vm731"));
        enter("Vm733-1", 100, 7);
        QCOMPARE(win.statusText, QStringLiteral("Device Type:Vm731"));
        DataInfo[0].Enable = DataInfo[1].Enable = false;
        WindowCount = 0;
        enter("Vm733-1", 100, 7);
        QCOMPARE(win.statusText, QStringLiteral("Device Type:Unknown"));
    }

    // The average spans averaging samples on each side and shrinks at the ends. For {1,2,3,4} with
    // 1: (1+2)/2 = 1.5, (1+2+3)/3 = 2, 3 and (3+4)/2 = 3.5. With 5 over three samples, each is
    // (1+2+6)/3 = 3. With 0, Nirs is copied. CalcAverageData(-1) reaches slot 0 too.
    void movingAverage()
    {
        DataInfo[0].Enable = true;
        enterSamples(0, {1, 2, 3, 4});
        win.averaging = 1;
        CalcAverageData(0);
        const float want[] = {1.5f, 2, 3, 3.5f};
        for (int k = 0; k < 4; ++k)
            QCOMPARE(SampleData[0][k].Nirs_Ave[2], want[k]);

        enterSamples(0, {1, 2, 6});
        win.averaging = 5;
        CalcAverageData(-1);
        for (int k = 0; k < 3; ++k)
            QCOMPARE(SampleData[0][k].Nirs_Ave[0], 3.0f);

        enterSamples(0, {0.1f, 0.7f, 0.3f});
        win.averaging = 0;
        CalcAverageData(-1);
        for (int k = 0; k < 3; ++k)
            QCOMPARE(SampleData[0][k].Nirs_Ave[3], SampleData[0][k].Nirs[3]);
    }

    // Only series 1 is checked here, within 1e-4, for half-widths 1 to 5 over values
    // (k*7919)%101/7.
    void averageMatchesBruteForce()
    {
        DataInfo[1].Enable = true;
        const int n = 500;
        for (int k = 0; k < n; ++k)
            for (float &v : SampleData[1][k].Nirs)
                v = static_cast<float>((k * 7919) % 101) / 7.0f;
        DataInfo[1].Ex_count = n;
        for (int a = 1; a <= 5; ++a) {
            win.averaging = a;
            CalcAverageData(1);
            for (int k = 0; k < n; ++k) {
                double sum = 0;
                const int lo = std::max(0, k - a), hi = std::min(n - 1, k + a);
                for (int i = lo; i <= hi; ++i)
                    sum += SampleData[1][i].Nirs[1];
                QVERIFY(qAbs(SampleData[1][k].Nirs_Ave[1] - sum / (hi - lo + 1)) < 1e-4);
            }
        }
    }

    // Bit for bit the running sum of each series alone, as carried from sample to sample.
    void averageIsEachSeriesRunningSum()
    {
        DataInfo[1].Enable = true;
        const int n = 3000;
        QRandomGenerator rng(12);
        for (int k = 0; k < n; ++k)
            for (float &v : SampleData[1][k].Nirs)
                v = static_cast<float>(rng.generateDouble() * 200 - 100);
        DataInfo[1].Ex_count = n;
        for (int a = 1; a <= 5; ++a) {
            win.averaging = a;
            CalcAverageData(1);
            for (int j = 0; j < 4; ++j) {
                // The sum starts as samples 0..a-1. At each k, sample k+a is added, and from k =
                // a+1 on, sample k-a-1 is removed. For a = 2 that gives s0+s1, then k = 0 adds s2
                // (count 3), and k = 3 drops s0 and adds s5 (window 1..5). The exact float
                // comparison requires the store to accumulate in double in this same order.
                double sum = 0;
                for (int k = 0; k < std::min(a, n); ++k)
                    sum += SampleData[1][k].Nirs[j];
                for (int k = 0; k < n; ++k) {
                    if (k - a > 0)
                        sum -= SampleData[1][k - a - 1].Nirs[j];
                    if (k + a < n)
                        sum += SampleData[1][k + a].Nirs[j];
                    const int count = std::min(n - 1, k + a) - std::max(0, k - a) + 1;
                    if (SampleData[1][k].Nirs_Ave[j] != static_cast<float>(sum / count))
                        QFAIL(qPrintable(
                            QStringLiteral("a %1 series %2 sample %3").arg(a).arg(j).arg(k)));
                }
            }
        }
    }

    // The time of day as the library's rounding gives it, halves and near-halves included.
    void timeOfDayRoundsAsTheLibrary()
    {
        // The day part is dropped toward zero, the fraction's magnitude is scaled to ms and
        // rounded half away from zero, and a full day wraps to 0. For -1.25 that gives 6 h, not 18
        // h.
        auto model = [](double v) {
            const double whole = v >= 0 ? std::floor(v) : std::ceil(v);
            const int64_t ms = std::llround(std::fabs(v - whole) * MS_PER_DAY);
            return ms >= 86400000 ? ms - 86400000 : ms;
        };
        QRandomGenerator rng(13);
        for (int i = 0; i < 200000; ++i) {
            // Every third value sits exactly on a half millisecond, every fifth is nudged one
            // representable step toward 0 or toward 1e9 to hit near-halves, and every seventh is
            // negated.
            const double ms = double(rng.bounded(86400000)) + (i % 3 == 0 ? 0.5 : 0.0);
            double v = double(rng.bounded(80000)) + ms / MS_PER_DAY;
            if (i % 5 == 0)
                v = std::nextafter(v, i % 2 ? 0.0 : 1e9);
            if (i % 7 == 0)
                v = -v;
            if (timeOfDayMs(v) != model(v))
                QFAIL(qPrintable(QString::number(v, 'g', 17)));
        }
    }

    void timeGrid_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("spp");
        QTest::addColumn<int>("step");
        // The step grows with rate times samples per pixel. At 1000 ms, 18 gives 30 min and 19
        // gives 1 h; at 5000 ms the grid caps at one day from 172 on.
        QTest::newRow("100ms x1") << 100 << 1 << 10000;
        QTest::newRow("100ms x4") << 100 << 4 << 60000;
        QTest::newRow("50ms x1") << 50 << 1 << 5000;
        QTest::newRow("5000ms x200") << 5000 << 200 << 86400000;
        QTest::newRow("1000ms x18") << 1000 << 18 << 1800000;
        QTest::newRow("1000ms x19") << 1000 << 19 << 3600000;
        QTest::newRow("5000ms x172") << 5000 << 172 << 86400000;
    }
    void timeGrid()
    {
        QFETCH(int, rate);
        QFETCH(int, spp);
        QFETCH(int, step);
        enter("Vm731-1", rate);
        WinInfo[0].SamplesPerPixel = spp;
        QCOMPARE(CalcTimeGrid(0), step);
    }

    void timeGridOfClosedWindowIsZero()
    {
        enter("Vm731-1", 100);
        enter("Vm731-2", 100);
        // A window index without bound data, here 2 of 2 windows, gives 0, as does -1.
        QCOMPARE(CalcTimeGrid(2), 0);
        QCOMPARE(CalcTimeGrid(-1), 0);
    }

    void dateTimeRoundTrip()
    {
        const DateTimeParts p{2024, 2, 29, 23, 59, 59, 0};
        const TDateTime v = encodeDateTime(p);
        // Day 0.0 falls in 1899, and 29 Feb 2024 is day 45351, with the time as a fraction of the
        // day.
        QCOMPARE(v, 45351.0 + (86399.0 / 86400.0));
        const DateTimeParts q = decodeDateTime(v);
        QCOMPARE(q.year, 2024);
        QCOMPARE(q.day, 29);
        QCOMPARE(q.second, 59);
        QCOMPARE(decodeDateTime(0.0).year, 1899);
        TDateTime out = 0;
        // Rejects 29 Feb in the non-leap 2023, month 13 and hour 24.
        QVERIFY(!tryEncodeDateTime({2023, 2, 29, 0, 0, 0, 0}, &out));
        QVERIFY(!tryEncodeDateTime({2024, 13, 1, 0, 0, 0, 0}, &out));
        QVERIFY(!tryEncodeDateTime({2024, 1, 1, 24, 0, 0, 0}, &out));
        // 1.5 days plus 1 ms is 12:00:00.001, which is 43200001 ms.
        QCOMPARE(timeOfDayMs(1.5 + msToDays(1)), 43200001);
    }

    // Marks added in any order, repeated or naming no sample, against a plain model: the list
    // takes the first EVENT_MAX, the overflow every further sample once, and EventMarks gives
    // each held mark below the count once, ascending.
    void marksBeyondTheListAreKept_data()
    {
        QTest::addColumn<QList<int>>("marks");
        QTest::addColumn<bool>("once");
        QList<int> ascending;
        for (int i = 0; i < 3000; ++i)
            ascending << i;
        QList<int> shuffled;
        QRandomGenerator rng(19);
        for (int i = 0; i < 6000; ++i)
            shuffled << int(rng.bounded(-3, 4000));
        QList<int> atTheEnd = ascending.mid(0, EVENT_MAX);
        // After the list is filled, SAMPLE_MAX-2 and SAMPLE_MAX-1 overflow. SAMPLE_MAX and -1 are
        // out of range and dropped, the repeated SAMPLE_MAX-1 counts once, and 5 is already in the
        // list.
        atTheEnd << SAMPLE_MAX - 2 << SAMPLE_MAX - 1 << SAMPLE_MAX << SAMPLE_MAX - 1 << -1 << 5;
        QTest::newRow("list full") << ascending.mid(0, EVENT_MAX) << false;
        QTest::newRow("3000 ascending") << ascending << false;
        QTest::newRow("3000 ascending, once") << ascending << true;
        QTest::newRow("shuffled with repeats") << shuffled << false;
        QTest::newRow("shuffled with repeats, once") << shuffled << true;
        QTest::newRow("the slot's last samples") << atTheEnd << false;
    }

    void marksBeyondTheListAreKept()
    {
        QFETCH(QList<int>, marks);
        QFETCH(bool, once);
        const int slot = 2;
        ClearEventList(slot);
        QList<int32_t> list;
        std::set<int32_t> beyond;
        for (const int m : marks) {
            once ? AddEventOnce(slot, m) : AddEvent(slot, m);
            // The model: with once, a mark already listed is skipped. While the list has room, any
            // value, negative or repeated, is taken as given. Past it, only marks 0..SAMPLE_MAX-1
            // not already listed go to a set, so each counts once.
            if (once && list.contains(m))
                continue;
            if (list.size() < EVENT_MAX)
                list << m;
            else if (m >= 0 && m < SAMPLE_MAX && !list.contains(m))
                beyond.insert(m);
        }
        // Unused list entries read -1.
        for (int i = 0; i < EVENT_MAX; ++i)
            QCOMPARE(EventList[slot][i], i < list.size() ? list[i] : -1);
        QCOMPARE(EventOverflowCount[slot], int32_t(beyond.size()));
        std::set<int32_t> all(beyond);
        all.insert(list.begin(), list.end());
        // 4000 lies above every shuffled mark, SAMPLE_MAX keeps every in-range mark, and 1500 cuts
        // the set short.
        for (const int32_t count : {4000, SAMPLE_MAX, 1500}) {
            QList<int32_t> expected;
            for (const int32_t m : all) {
                if (m >= 0 && m < count)
                    expected << m;
            }
            QCOMPARE(EventMarks(slot, count), expected);
        }
        // The probes include values the shuffled rows can hold, including -1 when it was taken
        // into the list, so HasEvent is matched against the model set rather than against a fixed
        // answer.
        for (const int32_t probe : {0, 999, 1000, 2999, 3999, SAMPLE_MAX - 1, SAMPLE_MAX, -1})
            QCOMPARE(HasEvent(slot, probe), all.count(probe) == 1);

        // Clearing must empty the overflow as well as the list.
        ClearEventList(slot);
        QCOMPARE(EventOverflowCount[slot], 0);
        QVERIFY(EventMarks(slot, SAMPLE_MAX).isEmpty());
        for (const int32_t m : all)
            QVERIFY(!HasEvent(slot, m));
    }
};

// A QCoreApplication suffices, since the store reports to the headless window.
QTEST_GUILESS_MAIN(TestStore)
#include "test_store.moc"
