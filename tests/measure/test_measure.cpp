// The measurement index, span statistics, recovery kinetics, event intervals and clock spans:
// the block summaries against a sample-by-sample pass on random recordings with every kind of
// unused sample, exact results where they must be exact, and the reasons a kinetics value is
// absent.
#include "measure/intervals.h"
#include "measure/kinetics.h"
#include "measure/measureindex.h"
#include "store/headlesswindow.h"
#include "store/store.h"

#include <QRandomGenerator>
#include <QTest>
#include <cmath>
#include <vector>

namespace {

// Both the grid spacing of the made samples (i × RATE ms) and the header's Log_Rate, so samples
// are 100 ms apart; 600 samples make a minute and 10 make a second in the numbers checked below.
constexpr int RATE = 100;

// Builds a bare header with a fixed 09:30:00 start. rev2 = false gives the short form, which
// carries only TOHb and StO2. clockSpans overrides the start time; clockTextOfASample relies on
// it.
DATA_INFO_TYPE header(int count, bool rev2 = true, int rate = RATE)
{
    DATA_INFO_TYPE info{};
    info.Ex_count = count;
    info.Log_Rate = rate;
    info.Rev2 = rev2;
    info.Log_start = encodeDateTime({2024, 5, 1, 9, 30, 0, 0});
    return info;
}

// A measured sample i on the time grid with every series from f(series, i).
template <typename F> SAMPLE_TYPE sampleAt(int i, F f)
{
    // Series indices follow the Nirs, Acc and Gyr arrays: f(0..3) fill Nirs, f(4..6) fill Acc, and
    // f(7..9) fill Gyr. So GyrZ is f(9, i) and DXHb is f(1, i), as the slope and peak checks below
    // show.
    SAMPLE_TYPE s{};
    s.Time = msToDays(double(i) * RATE);
    s.Seq = i;
    s.Nirs[0] = float(f(0, i));
    s.Nirs[1] = float(f(1, i));
    s.Nirs[2] = float(f(2, i));
    // StO2 is stored as a fraction. The index reports it ×100 again, as the mean check in
    // constantSeriesIsExactlyFlat shows: 63.17 is stored as float(0.6317) and read back as that
    // float × 100.
    s.Nirs[3] = float(f(3, i) / 100.0);
    for (int k = 0; k < 3; ++k) {
        s.Acc[k] = float(f(4 + k, i));
        s.Gyr[k] = float(f(7 + k, i));
    }
    return s;
}

// A random recording of count samples with runs of filled-in, repeated, blank and device-error
// samples, built as the reader and the sensor leave them.
std::vector<SAMPLE_TYPE> randomRecording(int count, quint32 seed, double offset)
{
    // The caller passes the sample count as the seed, so each data row rebuilds the same recording
    // on every run.
    QRandomGenerator rng(seed);
    std::vector<SAMPLE_TYPE> s(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        s[size_t(i)] =
            sampleAt(i, [&](int k, int) { return offset * (k + 1) + rng.generateDouble(); });
        // Sample 0 always stays measured, because every altered kind copies sample i−1.
        if (i == 0)
            continue;
        // Each of the four kinds below has a 1 in 40 chance. About 10% of samples end up unused
        // and picks 4..39 stay measured.
        const int pick = rng.bounded(40);
        if (pick == 0) { // filled in: a copy at the next grid time, same status
            // The copy keeps the previous sample's status. Only its Time and Seq are moved onto
            // sample i's grid position, which is what sampleStates shows marks a filled-in sample.
            s[size_t(i)] = s[size_t(i - 1)];
            s[size_t(i)].Time = msToDays(double(i) * RATE);
            s[size_t(i)].Seq = i;
        } else if (pick == 1) { // repeated in place of an unreadable line
            // The copy keeps the previous sample's Time, unlike a filled-in sample, and adds the
            // REPEATED bit.
            s[size_t(i)] = s[size_t(i - 1)];
            s[size_t(i)].Status |= STATUS_REPEATED;
            s[size_t(i)].Seq = i;
        } else if (pick == 2) {
            // The whole status word is replaced, while the random values stay in place. The index
            // must skip them on status alone.
            s[size_t(i)].Status = STATUS_BLANK;
        } else if (pick == 3) {
            // A coin toss picks one of the two error bits. sampleStates shows that both map to
            // DeviceError.
            s[size_t(i)].Status = rng.bounded(2) ? STATUS_FILE_ERROR : STATUS_DEVICE_ERROR;
        }
    }
    return s;
}

// Both absent counts as agreement; exactly one absent fails. The tolerance is relative to |b| but
// never below absolute: with b = 1000 and tolerance 1e-12 the allowed gap is 1.001e-9, while with
// b = 0 it is 1e-12.
bool near(std::optional<double> a, std::optional<double> b, double tolerance)
{
    if (!a || !b)
        return !a && !b;
    return std::abs(*a - *b) <= tolerance * (1 + std::abs(*b));
}

// Prints every field of a result for a failure message. Absent values print as "null", and 15
// significant digits make near-misses visible.
QString describe(const SeriesStats &s)
{
    auto v = [](std::optional<double> x) { return x ? QString::number(*x, 'g', 15) : "null"; };
    return QStringLiteral("n %1 out %2 mean %3 sd %4 min %5@%6 max %7@%8 first %9 last %10 "
                          "delta %11 slope %12")
        .arg(s.n)
        .arg(s.leftOut)
        .arg(v(s.mean), v(s.sd), v(s.min))
        .arg(s.minAt)
        .arg(v(s.max))
        .arg(s.maxAt)
        .arg(v(s.first), v(s.last), v(s.delta), v(s.slopePerMin));
}

} // namespace

// The store it touches is global. m_win is the window attached only for the entry test, which
// detaches it again at its end.
class TestMeasure : public QObject
{
    Q_OBJECT

    HeadlessWindow m_win;

private slots:
    void blockSummariesAgreeWithAPass_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("offset");
        // The counts set how the spans fall against the index's block summaries: 50 is less than
        // one block, 40000 spans many.
        QTest::newRow("a few blocks") << 700 << 0.0;
        QTest::newRow("less than a block") << 50 << 0.0;
        QTest::newRow("far from zero") << 5000 << 1000.0;
        QTest::newRow("many blocks") << 40000 << -3.0;
    }

    void blockSummariesAgreeWithAPass()
    {
        QFETCH(int, count);
        QFETCH(double, offset);
        const std::vector<SAMPLE_TYPE> samples = randomRecording(count, quint32(count), offset);
        MeasureIndex index;
        index.build(header(count), samples.data());
        // Spans come from a fixed seed, so a failing span repeats on every run.
        QRandomGenerator rng(7);
        for (int trial = 0; trial < 300; ++trial) {
            int a = rng.bounded(count), b = rng.bounded(count);
            // Every fifth trial checks a single-sample span, where sd, delta and slope must be
            // absent on both paths alike.
            if (trial % 5 == 0)
                b = a; // one sample
            // Spans are inclusive and ordered from ≤ to. spanWithoutUsedSamples shows this: {20,
            // 140} leaves out 121 samples.
            const SampleSpan span{std::min(a, b), std::max(a, b)};
            for (MeasureSeries series : index.series()) {
                // stats answers from block summaries; scanStats walks each sample. Both must agree
                // on each series the header lists.
                const SeriesStats fast = index.stats(series, span);
                const SeriesStats slow = index.scanStats(series, span);
                const QString why = QStringLiteral("%1 %2:%3\n fast %4\n slow %5")
                                        .arg(seriesLabel(series))
                                        .arg(span.from)
                                        .arg(span.to)
                                        .arg(describe(fast), describe(slow));
                // Counts, positions and picked values (min, max, first, last) must match exactly.
                // Mean, sd, delta and slope are compared with near, with looser tolerances for sd
                // and slope.
                QVERIFY2(fast.n == slow.n && fast.leftOut == slow.leftOut, qPrintable(why));
                QVERIFY2(fast.minAt == slow.minAt && fast.maxAt == slow.maxAt, qPrintable(why));
                QVERIFY2(fast.firstAt == slow.firstAt && fast.lastAt == slow.lastAt,
                         qPrintable(why));
                QVERIFY2(fast.min == slow.min && fast.max == slow.max, qPrintable(why));
                QVERIFY2(fast.first == slow.first && fast.last == slow.last, qPrintable(why));
                QVERIFY2(near(fast.mean, slow.mean, 1e-12), qPrintable(why));
                QVERIFY2(near(fast.sd, slow.sd, 1e-9), qPrintable(why));
                QVERIFY2(near(fast.delta, slow.delta, 1e-12), qPrintable(why));
                QVERIFY2(near(fast.slopePerMin, slow.slopePerMin, 1e-8), qPrintable(why));
                // The used count does not depend on the series, so n must equal usedCount for
                // every series.
                QCOMPARE(fast.n, index.usedCount(span));
            }
        }
    }

    void sampleStates_data()
    {
        // Each kind alters only sample 2 of four; the state column is the SampleState it must get.
        QTest::addColumn<int>("kind"); // how sample 2 is made
        QTest::addColumn<int>("state");
        QTest::newRow("measured") << 0 << int(SampleState::Measured);
        QTest::newRow("filled in") << 1 << int(SampleState::FilledIn);
        QTest::newRow("repeated") << 2 << int(SampleState::Repeated);
        QTest::newRow("blank") << 3 << int(SampleState::Blank);
        QTest::newRow("file error") << 4 << int(SampleState::DeviceError);
        QTest::newRow("device error") << 5 << int(SampleState::DeviceError);
        // Any status bit outside the named ones counts as a device error.
        QTest::newRow("other status bit") << 6 << int(SampleState::DeviceError);
        QTest::newRow("same values off the grid time") << 7 << int(SampleState::Measured);
    }

    void sampleStates()
    {
        QFETCH(int, kind);
        QFETCH(int, state);
        std::vector<SAMPLE_TYPE> s(4);
        for (int i = 0; i < 4; ++i)
            s[size_t(i)] = sampleAt(i, [](int k, int j) { return k + j * 0.5; });
        // Filled-in and repeated cases copy sample 1, so their values are identical to a real
        // neighbour.
        const SAMPLE_TYPE copy = s[1];
        switch (kind) {
        case 1:
        case 7:
            s[2] = copy;
            // Kind 1 puts the copy at sample 2's grid time of 200 ms, which makes it FilledIn.
            // Kind 7 puts the same values at 1200 ms, and it stays Measured. The state depends on
            // the time, not on equal values alone.
            s[2].Time = msToDays(kind == 1 ? 2.0 * RATE : 2.0 * RATE + 1000);
            break;
        case 2:
            s[2] = copy;
            s[2].Status |= STATUS_REPEATED;
            break;
        case 3:
            s[2].Status = STATUS_BLANK;
            break;
        case 4:
            s[2].Status = STATUS_FILE_ERROR;
            break;
        case 5:
            s[2].Status = STATUS_DEVICE_ERROR;
            break;
        case 6:
            s[2].Status = 0x0100;
            break;
        }
        MeasureIndex index;
        index.build(header(4), s.data());
        QCOMPARE(int(index.state(2)), state);
        // Only a Measured sample is used. The neighbours stay used, so a span over all four counts
        // 4 used samples or 3.
        QCOMPARE(index.used(2), state == int(SampleState::Measured));
        QVERIFY(index.used(1) && index.used(3));
        QCOMPARE(index.stats(MeasureSeries::OXHb, {0, 3}).n, index.used(2) ? 4 : 3);
    }

    void stateWords()
    {
        QCOMPARE(sampleStateText(SampleState::FilledIn), QStringLiteral("filled in"));
        QCOMPARE(sampleStateText(SampleState::DeviceError), QStringLiteral("device error"));
    }

    // A constant StO2 must give sd, slope and delta of exactly 0, not merely near 0, over a long
    // span, a far one, a one-block span and a two-sample span.
    void constantSeriesIsExactlyFlat()
    {
        const int count = 100000;
        std::vector<SAMPLE_TYPE> s(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            s[size_t(i)] = sampleAt(i, [](int k, int j) { return k == 3 ? 63.17 : j * 1e-3 * k; });
        s[5].Status = STATUS_DEVICE_ERROR; // the reference is not sample 0
        // With samples 0 and 5 unused, the first used sample is 1.
        s[0].Status = STATUS_BLANK;
        MeasureIndex index;
        index.build(header(count), s.data());
        for (const SampleSpan span : {SampleSpan{0, count - 1}, SampleSpan{77777, 99998},
                                      SampleSpan{64, 127}, SampleSpan{3, 4}}) {
            const SeriesStats st = index.stats(MeasureSeries::StO2, span);
            QCOMPARE(*st.sd, 0.0);
            QCOMPARE(*st.slopePerMin, 0.0);
            QCOMPARE(*st.delta, 0.0);
            QCOMPARE(*st.mean, double(float(0.6317)) * 100.0);
        }
        // A straight line: the slope per minute is exact to rounding.
        const SeriesStats line = index.stats(MeasureSeries::DXHb, {1000, 60000});
        QVERIFY(std::abs(*line.slopePerMin - 1e-3 * 600) < 1e-9);
    }

    void spanWithoutUsedSamples()
    {
        std::vector<SAMPLE_TYPE> s(200);
        for (int i = 0; i < 200; ++i) {
            s[size_t(i)] = sampleAt(i, [](int k, int j) { return k + j; });
            s[size_t(i)].Status = i >= 10 && i < 150 ? STATUS_BLANK : 0;
        }
        // Samples 10..149 are blank, so spans inside that run have no used sample.
        MeasureIndex index;
        index.build(header(200), s.data());
        const SeriesStats st = index.stats(MeasureSeries::TOHb, {20, 140});
        QCOMPARE(st.n, 0);
        // leftOut counts the span's unused samples: 140 − 20 + 1 = 121. Every optional is absent
        // and positions are −1.
        QCOMPARE(st.leftOut, 121);
        QVERIFY(!st.mean && !st.sd && !st.min && !st.first && !st.slopePerMin);
        QCOMPARE(st.minAt, -1);
        // Widening the span to sample 9 gives one used sample. The mean exists, but sd, slope and
        // delta need at least two.
        const SeriesStats one = index.stats(MeasureSeries::TOHb, {9, 140});
        QCOMPARE(one.n, 1);
        QVERIFY(one.mean && !one.sd && !one.slopePerMin && !one.delta);
        // firstUsed scans upward from 10 to the first used sample, 150. lastUsed with from > to
        // scans downward from 149 to 9.
        QCOMPARE(index.firstUsed(10, 199), 150);
        QCOMPARE(index.lastUsed(149, 0), 9);
        // A span with no used samples gives TooFewSamples and no extreme.
        const Kinetics k = recoveryKinetics(index, MeasureSeries::TOHb, {20, 140});
        QCOMPARE(k.fitGap, KineticsGap::TooFewSamples);
        QVERIFY(!k.extreme);
    }

    void shortFormCarriesTwoSeries()
    {
        std::vector<SAMPLE_TYPE> s(10);
        for (int i = 0; i < 10; ++i)
            s[size_t(i)] = sampleAt(i, [](int k, int j) { return k + j; });
        MeasureIndex index;
        // Without Rev2 only TOHb and StO2 are listed. OXHb then has no used samples, and its
        // kinetics report NotNirs rather than TooFewSamples.
        index.build(header(10, false), s.data());
        QCOMPARE(index.series(), (QList<MeasureSeries>{MeasureSeries::TOHb, MeasureSeries::StO2}));
        QCOMPARE(index.stats(MeasureSeries::OXHb, {0, 9}).n, 0);
        QCOMPARE(recoveryKinetics(index, MeasureSeries::OXHb, {0, 9}).fitGap, KineticsGap::NotNirs);
        QCOMPARE(index.stats(MeasureSeries::StO2, {0, 9}).n, 10);
    }

    void indexFollowsTheSlotsEntries()
    {
        // The store needs a window to enter into. It is reset to nullptr at the end so later tests
        // run without one.
        setStoreWindow(&m_win);
        ResetStore();
        auto enter = [](int count, double value) {
            // SetFreeNo picks the slot, NewInfo[0] holds the header, and EntryNewData enters it.
            // After ResetStore the first entry lands in slot 0, which is what measureIndex(0)
            // reads.
            SetFreeNo();
            NewInfo[0] = header(count);
            ClearEventList(FreeNo);
            for (int i = 0; i < count; ++i)
                SampleData[FreeNo][i] = sampleAt(i, [&](int, int j) { return value + j; });
            EntryNewData(SOURCE_OPEN_DIALOG);
        };
        enter(100, 1.0);
        QCOMPARE(measureIndex(0).count(), 100);
        QCOMPARE(*measureIndex(0).stats(MeasureSeries::OXHb, {0, 0}).mean, 1.0);
        // Until the next entry the index stands, whatever the table holds meanwhile.
        SampleData[0][0].Nirs[0] = 50;
        QCOMPARE(*measureIndex(0).stats(MeasureSeries::OXHb, {0, 63}).max, 64.0);
        ResetStore();
        // A new entry into the same slot rebuilds the index: the count goes from 100 to 300 and
        // the first mean from 1 to 5.
        enter(300, 5.0);
        QCOMPARE(measureIndex(0).count(), 300);
        QCOMPARE(*measureIndex(0).stats(MeasureSeries::OXHb, {0, 0}).mean, 5.0);
        setStoreWindow(nullptr);
    }

    void fullSlotIndexStaysSmall()
    {
        std::vector<SAMPLE_TYPE> s(static_cast<size_t>(SAMPLE_MAX));
        for (int i = 0; i < SAMPLE_MAX; ++i)
            s[size_t(i)] = sampleAt(i, [](int k, int j) { return k * j; });
        MeasureIndex index;
        index.build(header(SAMPLE_MAX), s.data());
        // Taken right after build, before any motion series is asked for.
        const size_t atEntry = index.memoryBytes();
        // The motion channels' summaries are made on their first use.
        QCOMPARE(*index.stats(MeasureSeries::GyrZ, {0, SAMPLE_MAX - 1}).max,
                 double(float(9.0 * (SAMPLE_MAX - 1))));
        QVERIFY(index.memoryBytes() > atEntry);
        // Bytes a full slot's samples occupy. The index, motion summaries included, must stay
        // within a quarter of that.
        const size_t slot = size_t(SAMPLE_MAX) * sizeof(SAMPLE_TYPE);
        QVERIFY2(index.memoryBytes() * 4 <= slot,
                 qPrintable(QStringLiteral("%1 of %2 bytes").arg(index.memoryBytes()).arg(slot)));
    }

    void eventIntervalsCutTheRecording_data()
    {
        // Each mark starts a span that runs up to the next mark or the last sample. Sample 0
        // always starts the first span.
        QTest::addColumn<QList<int32_t>>("marks");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("spans");
        QTest::newRow("none: the whole recording") << QList<int32_t>{} << 10 << "0-9";
        QTest::newRow("first mark later") << QList<int32_t>{4, 7} << 10 << "0-3 4-6 7-9";
        QTest::newRow("mark at 0") << QList<int32_t>{0, 5} << 10 << "0-4 5-9";
        // Marks are sorted and deduplicated, and those outside 0..count−1 (−1, 10, 25) are
        // dropped. So {7, −1, 4, 7, 10, 25} over 10 samples gives 0-3 4-6 7-9.
        QTest::newRow("unordered, repeated, outside")
            << QList<int32_t>{7, -1, 4, 7, 10, 25} << 10 << "0-3 4-6 7-9";
        QTest::newRow("last sample") << QList<int32_t>{9} << 10 << "0-8 9-9";
        QTest::newRow("adjacent") << QList<int32_t>{1, 2, 3} << 4 << "0-0 1-1 2-2 3-3";
        // A recording of zero samples gives no spans even when a mark exists.
        QTest::newRow("empty recording") << QList<int32_t>{1} << 0 << "";
    }

    void eventIntervalsCutTheRecording()
    {
        QFETCH(QList<int32_t>, marks);
        QFETCH(int, count);
        QFETCH(QString, spans);
        QStringList got;
        for (const SampleSpan &s : eventIntervals(marks, count))
            got << QStringLiteral("%1-%2").arg(s.from).arg(s.to);
        QCOMPARE(got.join(u' '), spans);
    }

    void eventIntervalsTakeMarksBeyondTheList()
    {
        ResetStore();
        DataInfo[2].Ex_count = 5000;
        ClearEventList(2);
        // 2499 descending marks at even samples 4998..2. Together with the span before the first
        // mark that makes 2500 spans, each two samples long.
        for (int m = 4998; m > 0; m -= 2) // 2499 marks, the last ones beyond the list
            AddEvent(2, m);
        // The slot overload reads the store's marks for slot 2, including those beyond the list,
        // as the count of 2500 shows.
        const QList<SampleSpan> spans = eventIntervals(2);
        QCOMPARE(spans.size(), 2500);
        QCOMPARE(spans.front(), (SampleSpan{0, 1}));
        QCOMPARE(spans[1], (SampleSpan{2, 3}));
        QCOMPARE(spans.back(), (SampleSpan{4998, 4999}));
    }

    void clockSpans_data()
    {
        QTest::addColumn<QString>("start"); // hh:mm:ss of 2024-05-01
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("span"); // "I-J" or "problem"
        // From 1 s after the start at 100 ms per sample gives sample 10. The end at 2.05 s is
        // sample 20.5 and rounds down to 20.
        QTest::newRow("on the grid") << "09:30:00" << 100 << 3000 << "09:30:01"
                                     << "09:30:02.05"
                                     << "10-20";
        // At 500 ms per sample, 1 ms is 0.002 samples and rounds up to 1. 1.999 s is 3.998 samples
        // and rounds down to 3.
        QTest::newRow("between samples rounds inwards")
            << "09:30:00" << 500 << 100 << "09:30:00.001"
            << "09:30:01.999"
            << "1-3";
        QTest::newRow("one sample") << "09:30:00" << 100 << 100 << "09:30:00.3"
                                    << "09:30:00.3"
                                    << "3-3";
        // At 1000 ms per sample the start rounds up to 1 and the end down to 0, so no sample lies
        // inside.
        QTest::newRow("no sample inside") << "09:30:00" << 1000 << 100 << "09:30:00.2"
                                          << "09:30:00.8"
                                          << "problem";
        // Times earlier than the start are read as the next day: 00:01:00 is 120 s after 23:59:00,
        // so sample 120.
        QTest::newRow("across midnight") << "23:59:00" << 1000 << 600 << "23:59:30"
                                         << "00:01:00"
                                         << "30-120";
        QTest::newRow("after midnight, next day") << "23:59:00" << 1000 << 600 << "00:00:10"
                                                  << "00:00:20"
                                                  << "70-80";
        // 09:35:00 is 300 s in, sample 3000, one past the last of 3000 samples.
        QTest::newRow("end outside") << "09:30:00" << 100 << 3000 << "09:30:00"
                                     << "09:35:00"
                                     << "problem";
        // 09:29:00 is taken as almost a day later, far beyond the recording.
        QTest::newRow("before the start means the next day")
            << "09:30:00" << 100 << 3000 << "09:29:00"
            << "09:29:30"
            << "problem";
        QTest::newRow("last sample") << "09:30:00" << 100 << 3000 << "09:34:59.9"
                                     << "09:34:59.9"
                                     << "2999-2999";
    }

    void clockSpans()
    {
        QFETCH(QString, start);
        QFETCH(int, rate);
        QFETCH(int, count);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, span);
        DATA_INFO_TYPE info = header(count, true, rate);
        const QStringList hms = start.split(u':');
        // The row's start replaces the header's 09:30:00. Only hours, minutes and whole seconds
        // are set.
        info.Log_start =
            encodeDateTime({2024, 5, 1, hms[0].toInt(), hms[1].toInt(), hms[2].toInt(), 0});
        const std::optional<int64_t> f = parseClockTime(from), t = parseClockTime(to);
        QVERIFY(f && t);
        const ClockSpan c = spanOfClockTimes(info, *f, *t);
        const QString got =
            c.span ? QStringLiteral("%1-%2").arg(c.span->from).arg(c.span->to) : "problem";
        QCOMPARE(got, span);
        // A problem text appears exactly when no span is returned.
        QCOMPARE(c.problem.isEmpty(), bool(c.span));
    }

    void clockTimeTexts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<qint64>("ms"); // -1: not a clock time
        // Results are milliseconds since midnight: 9·3600000 + 30·60000 + 5000 = 34205000.
        QTest::newRow("whole seconds") << "09:30:05" << qint64(34205000);
        QTest::newRow("one digit hour") << "9:30:05.5" << qint64(34205500);
        QTest::newRow("milliseconds") << "23:59:59.999" << qint64(86399999);
        QTest::newRow("two decimals") << "00:00:00.25" << qint64(250);
        // Hour 24 and minute 60 are out of range, more than three decimals is rejected, and
        // seconds are required.
        QTest::newRow("hour 24") << "24:00:00" << qint64(-1);
        QTest::newRow("minute 60") << "10:60:00" << qint64(-1);
        QTest::newRow("four decimals") << "10:00:00.1234" << qint64(-1);
        QTest::newRow("no seconds") << "10:00" << qint64(-1);
        QTest::newRow("text") << "noon" << qint64(-1);
    }

    void clockTimeTexts()
    {
        QFETCH(QString, text);
        QFETCH(qint64, ms);
        const std::optional<int64_t> got = parseClockTime(text);
        QCOMPARE(got ? qint64(*got) : qint64(-1), ms);
    }

    void clockTextOfASample()
    {
        const DATA_INFO_TYPE info = header(10, true, 50);
        QCOMPARE(clockText(sampleClock(info, 0)), QStringLiteral("2024-05-01 09:30:00.000"));
        // Sample 1234567 at 50 ms is 61728350 ms, which is 17:08:48.350. Added to 09:30:00 that
        // passes midnight to 02:38:48.350 of the next day.
        QCOMPARE(clockText(sampleClock(info, 1234567)), QStringLiteral("2024-05-02 02:38:48.350"));
        // Samples 3..23 are 20 intervals of 50 ms, which is 1.0 s.
        QCOMPARE(spanSeconds({3, 23}, 50), 1.0);
    }

    void exponentialFitFindsTau_data()
    {
        QTest::addColumn<double>("tau");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("dt");
        QTest::newRow("short") << 0.35 << 500 << 0.1;
        QTest::newRow("medium") << 20.0 << 6000 << 0.1;
        // At tau 900 s the 600 s span shows only part of the curve. Slow sampling gives 300 points
        // 5 s apart.
        QTest::newRow("longer than the span") << 900.0 << 6000 << 0.1;
        QTest::newRow("slow sampling") << 60.0 << 300 << 5.0;
        QTest::newRow("full slot") << 3000.0 << SAMPLE_MAX << 0.05;
    }

    void exponentialFitFindsTau()
    {
        QFETCH(double, tau);
        QFETCH(int, count);
        QFETCH(double, dt);
        std::vector<double> y(static_cast<size_t>(count));
        std::vector<uint8_t> w(static_cast<size_t>(count), 1);
        for (int k = 0; k < count; ++k) {
            // The curve is a − b·exp(−t/tau) with a = 3 and b = 1.5, the form the model check
            // below uses.
            y[size_t(k)] = 3.0 - 1.5 * std::exp(-k * dt / tau);
            if (k % 17 == 3)
                w[size_t(k)] = 0, y[size_t(k)] = 1e6; // left out: never read
        }
        const ExpFit fit = fitExponential(y.data(), w.data(), count, dt);
        QVERIFY(fit.ok && !fit.atBound);
        QVERIFY2(std::abs(fit.tauS / tau - 1) < 1e-6,
                 qPrintable(QString::number(fit.tauS, 'g', 12)));
        for (int k = 0; k < count; k += 97)
            QVERIFY(!w[size_t(k)] ||
                    std::abs(fit.a - fit.b * std::exp(-k * dt / fit.tauS) - y[size_t(k)]) < 1e-7);
        QVERIFY(fit.r2 > 1 - 1e-9);
    }

    void exponentialFitNeedsFiveSamples()
    {
        const double y[6] = {1, 2, 3, 4, 5, 6};
        const uint8_t four[6] = {1, 1, 0, 1, 1, 0};
        // The weights differ only in the last sample: four used samples fail and five fit.
        const uint8_t five[6] = {1, 1, 0, 1, 1, 1};
        QVERIFY(!fitExponential(y, four, 6, 0.1).ok);
        QVERIFY(fitExponential(y, five, 6, 0.1).ok);
        const double flat[6] = {2, 2, 2, 2, 2, 2};
        // A flat series fits but reports atBound.
        const ExpFit f = fitExponential(flat, five, 6, 0.1);
        QVERIFY(f.ok && f.atBound);
    }

    void kineticsGaps_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<int>("series");
        QTest::addColumn<bool>("baseline");
        QTest::addColumn<int>("halfGap");
        QTest::addColumn<int>("fitGap");
        const int none = int(KineticsGap::None);
        const int few = int(KineticsGap::TooFewSamples);
        const int inBase = int(KineticsGap::ExtremeInBaseline);
        const int noRec = int(KineticsGap::NoRecovery);
        // 0 dip at 60 s, recovers; 1 dip at 10 s; 2 falls to the end; 3 dip 0.3 s before the
        // end; 4 dip regaining a tenth; 5 dip followed by a slow straight rise
        QTest::newRow("recovery") << 0 << int(MeasureSeries::StO2) << true << none << none;
        QTest::newRow("DXHb peak") << 0 << int(MeasureSeries::DXHb) << true << none << none;
        QTest::newRow("extreme in the baseline")
            << 1 << int(MeasureSeries::StO2) << true << inBase << inBase;
        // With no recovery, t½ has NoRecovery, while the fit lacks samples after the extreme.
        QTest::newRow("falls to the end") << 2 << int(MeasureSeries::StO2) << true << noRec << few;
        QTest::newRow("dip at the end") << 3 << int(MeasureSeries::OXHb) << true << noRec << few;
        // Regaining only a tenth never reaches half, so there is no t½, yet the exponential still
        // fits.
        QTest::newRow("regains a tenth") << 4 << int(MeasureSeries::TOHb) << true << noRec << none;
        QTest::newRow("straight rise") << 5 << int(MeasureSeries::OXHb) << true << noRec << noRec;
        // A motion series gives NotNirs for both values and no baseline.
        QTest::newRow("motion") << 0 << int(MeasureSeries::AccX) << false
                                << int(KineticsGap::NotNirs) << int(KineticsGap::NotNirs);
    }

    void kineticsGaps()
    {
        QFETCH(int, shape);
        QFETCH(int, series);
        QFETCH(bool, baseline);
        QFETCH(int, halfGap);
        QFETCH(int, fitGap);
        constexpr int count = 3000; // 300 s
        // d is 0 before the dip and negative during it. i·RATE/1000 turns a sample index into
        // seconds.
        auto dip = [shape](int i) -> double {
            const double t = i * RATE / 1000.0;
            switch (shape) {
            case 0:
                return i < 600 ? 0.0 : -std::exp(-(t - 60) / 20);
            case 1:
                return i < 100 ? 0.0 : -std::exp(-(t - 10) / 20);
            case 2:
                return -t;
            case 3:
                return i >= count - 4 ? -1.0 : 0.001 * std::sin(i);
            case 4:
                return i < 600 ? 0.0 : -1.0 + 0.1 * (1 - std::exp(-(t - 60) / 20));
            case 5:
                return i < 600 ? 0.0 : -1.0 + 0.001 * (t - 60);
            }
            // Reached only for shapes outside 0..5.
            return std::sin(i * 0.01);
        };
        std::vector<SAMPLE_TYPE> s(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            s[size_t(i)] = sampleAt(i, [&](int k, int j) {
                const double d = dip(j);
                // DXHb (k = 1) gets 1 − d, so its dip becomes a peak. StO2 (k = 3) gets 60 + 20d,
                // and the others get 1 + d.
                return k == 1 ? 1.0 - d : k == 3 ? 60 + 20 * d : 1.0 + d;
            });
        MeasureIndex index;
        index.build(header(count), s.data());
        const Kinetics k = recoveryKinetics(index, MeasureSeries(series), {0, count - 1});
        QCOMPARE(bool(k.baseline), baseline);
        QCOMPARE(int(k.halfGap), halfGap);
        QCOMPARE(int(k.fitGap), fitGap);
        // t½ is present exactly when halfGap is None, and tau exactly when fitGap is None.
        QCOMPARE(bool(k.tHalfS), halfGap == int(KineticsGap::None));
        QCOMPARE(bool(k.tauS), fitGap == int(KineticsGap::None));
        if (shape == 0 && baseline) {
            // The extreme of shape 0 is at sample 600, the 60 s mark where the dip starts.
            QCOMPARE(k.extremeAt, 600);
            QCOMPARE(*k.tHalfS, 13.9); // 20 ln 2 = 13.86: the first sample at or past half
            QVERIFY(std::abs(*k.tauS - 20) < 1e-3);
        }
    }

    void baselineWindowCountsSamplesBelowItsLength()
    {
        // Values 0..: the baseline over the first 1 s at 100 ms is the mean of samples 0..9.
        std::vector<SAMPLE_TYPE> s(100);
        for (int i = 0; i < 100; ++i)
            s[size_t(i)] = sampleAt(i, [](int, int j) { return j < 50 ? j : 100 - j; });
        MeasureIndex index;
        index.build(header(100), s.data());
        const Kinetics k = recoveryKinetics(index, MeasureSeries::DXHb, {0, 99}, 1.0);
        QCOMPARE(*k.baseline, 4.5);
        // From sample 20, a 0.95 s window takes offsets 0..900 ms, which are samples 20..29 with
        // mean 24.5. A zero-length window gives no baseline.
        QCOMPARE(recoveryKinetics(index, MeasureSeries::DXHb, {20, 99}, 0.95).baseline, 24.5);
        QVERIFY(!recoveryKinetics(index, MeasureSeries::DXHb, {0, 99}, 0).baseline);
    }
};

// Runs the slots without a GUI application, so no display is needed.
QTEST_GUILESS_MAIN(TestMeasure)
#include "test_measure.moc"
