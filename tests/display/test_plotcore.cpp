// Pure cores of the trend plot: layout, scales, value mapping, label texts, time labels and
// the column reduction.
#include "display/columnreduce.h"
#include "display/plotgeometry.h"

#include <QTest>
#include <array>
#include <random>

// Checks the pure helpers behind the trend plot, each slot feeding chosen inputs and comparing
// exact results. plotGeometry splits a surface into margins, the Hb plot and an optional sensor
// plot. axisScale, hbRange, sto2Range and mapValue turn values into pixel rows. The grid and label
// functions make locale-aware texts, and firstGridTime and timeToX place the time lines.
// reduceColumns folds samples into the lowest and highest value of each column, in lanes of four
// floats per group.
class TestPlotCore : public QObject
{
    Q_OBJECT

private slots:
    // With text height 13, margins are 20 pixels left and right (20 + 560 + 20 = 600) and 16 above
    // and below the Hb plot (16 + 368 + 16 = 400).
    void layoutWithoutSensorPlot()
    {
        const PlotGeometry g = plotGeometry(600, 400, 13, false);
        QCOMPARE(g.PlotLeft, 20);
        QCOMPARE(g.PlotWidth, 560);
        QCOMPARE(g.PlotRight, 580);
        QCOMPARE(g.HbTop, 16);
        QCOMPARE(g.HbHeight, 368);
        QCOMPARE(g.HbBottom, 384);
        QVERIFY(!g.sensorShown);
    }

    // With the sensor plot shown, 48 pixels go to margins and gaps, and a third of the rest, 352 /
    // 3 = 117, goes to the sensor plot. Hb gets 235, and the sensor plot starts 16 below the Hb
    // plot, at 251 + 16 = 267.
    void layoutWithSensorPlot()
    {
        const PlotGeometry g = plotGeometry(600, 400, 13, true);
        QVERIFY(g.sensorShown);
        QCOMPARE(g.SensorHeight, 117); // (400 - 48) div 3
        QCOMPARE(g.HbHeight, 235);
        QCOMPARE(g.HbBottom, 251);
        QCOMPARE(g.SensorTop, 267);
        QCOMPARE(g.SensorBottom, 384);
    }

    // The rows sit on each side of the limit. Height 203 leaves 155, 155 / 3 = 51 and 51 / 4 = 12,
    // below 13. Height 204 gives 52 and 13.
    void sensorPlotDroppedWhenQuarterBelowTextHeight_data()
    {
        QTest::addColumn<int>("height");
        QTest::addColumn<bool>("shown");
        // text height 13: SensorHeight div 4 must reach 13, so SensorHeight >= 52, A >= 156.
        QTest::newRow("A 155") << 203 << false;
        QTest::newRow("A 156") << 204 << true;
        QTest::newRow("tiny") << 10 << false;
    }
    void sensorPlotDroppedWhenQuarterBelowTextHeight()
    {
        QFETCH(int, height);
        QFETCH(bool, shown);
        const PlotGeometry g = plotGeometry(300, height, 13, true);
        QCOMPARE(g.sensorShown, shown);
        // Without the sensor plot, the Hb plot reaches down to the 16-pixel bottom margin.
        if (!shown)
            QCOMPARE(g.HbBottom, height - 16);
    }

    // Each step of the amplitude index halves the axis scale, from 4 at index 0.
    void axisScaleHalvesPerStep()
    {
        const double expected[AMP_COUNT] = {4, 2, 1, 0.5, 0.25, 0.125, 0.0625};
        for (int i = 0; i < AMP_COUNT; ++i)
            QCOMPARE(axisScale(i), expected[i]);
    }

    // The expected rows follow top + floor((hi - value) / (hi - lo) * (bottom - top)), so 0.5
    // gives 16 + 50 = 66. Values outside the range are pinned to the nearest edge, and NaN goes to
    // the bottom.
    void mapValue_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("y");
        // StO2 range 0..1 between 16 and 116.
        QTest::newRow("middle") << 0.5 << 66;
        QTest::newRow("top") << 1.0 << 16;
        QTest::newRow("bottom") << 0.0 << 116;
        QTest::newRow("above pinned") << 1.5 << 16;
        QTest::newRow("below pinned") << -0.2 << 116;
        QTest::newRow("nan bottom") << double(NAN) << 116;
        QTest::newRow("floor") << 0.333 << 82; // 16 + floor(66.7)
    }
    void mapValue()
    {
        QFETCH(double, value);
        QFETCH(int, y);
        QCOMPARE(::mapValue(value, sto2Range(0), 16, 116), y);
    }

    // At amplitude index 0 the Hb range with offset -50 is -0.8 to 0.8, so 0 maps to row 50 of
    // 0..100. An StO2 offset of 10 shifts 0..1 up to 0.1..1.1.
    void hbRangeFollowsOffsetAndScale()
    {
        const ValueRange r = hbRange(-50, 0); // x0.25
        QCOMPARE(r.lo, -0.8);
        QCOMPARE(r.hi, 0.8);
        QCOMPARE(::mapValue(0.0, r, 0, 100), 50);
        const ValueRange s = sto2Range(10);
        QCOMPARE(s.lo, 0.1);
        QCOMPARE(s.hi, 1.1);
    }

    void gridLines_data()
    {
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("first");
        QTest::addColumn<QString>("firstLeft");
        QTest::newRow("offset 0") << 0 << 5 << "25";
        QTest::newRow("offset -100") << -100 << 1 << "-75";
        QTest::newRow("offset 10") << 10 << 5 << "25";
        QTest::newRow("offset 100") << 100 << 9 << "125";
    }
    void gridLines()
    {
        QFETCH(int, offset);
        QFETCH(int, first);
        QFETCH(QString, firstLeft);
        QCOMPARE(gridFirstIndex(offset), first);
        QCOMPARE(sto2GridText(first), firstLeft);
    }

    void gridLineYMovesWithOffset()
    {
        const PlotGeometry g = plotGeometry(600, 432, 13, false); // HbHeight 400
        QCOMPARE(gridLineY(5, 0, g), 316);
        QCOMPARE(gridLineY(8, 0, g), 16);    // the top edge
        QCOMPARE(gridLineY(8, 10, g), 56);   // 100 % moves down by 10 % of the height
        QCOMPARE(gridLineY(4, -100, g), 16); // 0 % at the top
    }

    // The rows fit (index - 4) * 0.1 * axisScale(amp). Index 5 reads 0.1 at amp 2, 0.05 at amp 3,
    // 0.00625 at amp 6 and 0.4 at amp 0, while index 1 at amp 0 gives -3 * 0.4 = -1.2. Zero is
    // printed with three decimals.
    void hbLabels_data()
    {
        QTest::addColumn<int>("amp");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("text");
        QTest::newRow("x1 first") << 2 << 5 << "0.1";
        QTest::newRow("x1 third") << 2 << 7 << "0.3";
        QTest::newRow("x16 first") << 6 << 5 << "0.00625";
        QTest::newRow("x2 first") << 3 << 5 << "0.05";
        QTest::newRow("x0.25 first") << 0 << 5 << "0.4";
        QTest::newRow("x0.25 negative") << 0 << 1 << "-1.2";
        QTest::newRow("zero") << 4 << 4 << "0.000";
    }
    void hbLabels()
    {
        QFETCH(int, amp);
        QFETCH(int, index);
        QFETCH(QString, text);
        QCOMPARE(hbGridText(index, amp, QLocale::c()), text);
    }

    // The German locale puts a comma in both the Hb and the sensor labels.
    void labelsUseLocaleDecimalSeparator()
    {
        const QLocale german(QLocale::German, QLocale::Germany);
        QCOMPARE(hbGridText(5, 6, german), QStringLiteral("0,00625"));
        const int32_t range[2] = {2, 125};
        QCOMPARE(sensorQuarterText(SENSOR_GYROSCOPE, range, german), QStringLiteral("62,5"));
    }

    // range[0] is the accelerometer range and range[1] the gyroscope range, and each label is half
    // of its range. The accelerometer half drops a fraction (3 gives 1), while the gyroscope keeps
    // it (125 gives 62.5).
    void sensorQuarterLabels_data()
    {
        QTest::addColumn<int>("sensor");
        QTest::addColumn<int>("acc");
        QTest::addColumn<int>("gyr");
        QTest::addColumn<QString>("text");
        QTest::newRow("gyro 125") << SENSOR_GYROSCOPE << 2 << 125 << "62.5";
        QTest::newRow("gyro 250") << SENSOR_GYROSCOPE << 2 << 250 << "125";
        QTest::newRow("acc 2") << SENSOR_ACCELEROMETER << 2 << 125 << "1";
        QTest::newRow("acc 3") << SENSOR_ACCELEROMETER << 3 << 125 << "1";
        QTest::newRow("acc 16") << SENSOR_ACCELEROMETER << 16 << 125 << "8";
    }
    void sensorQuarterLabels()
    {
        QFETCH(int, sensor);
        QFETCH(int, acc);
        QFETCH(int, gyr);
        QFETCH(QString, text);
        const int32_t range[2] = {acc, gyr};
        QCOMPARE(sensorQuarterText(sensor, range, QLocale::c()), text);
    }

    // In the first timeToX check, 10000 ms at 100 ms per sample is sample 100, which is 70 past
    // the first shown sample; 70 / 3 = 23 columns right of the left margin 20. In the second, 5000
    // * 700000 ms is sample 700000, and 700000 / 400 gives 1750.
    void timeGridPositions()
    {
        // The first grid time is the next multiple of the grid strictly after the start, so a
        // start of 10000 gives 20000, not 10000.
        QCOMPARE(firstGridTime(0, 10000), 10000);
        QCOMPARE(firstGridTime(10000, 10000), 20000);
        QCOMPARE(firstGridTime(12345, 10000), 20000);
        // 100 ms samples, 3 per column, first visible sample 30 (3 s).
        QCOMPARE(timeToX(10000, 100, 30, 3), 20 + 23);
        // Whole-recording spans overflow 32 bits: 5000 ms x 720000 samples.
        QCOMPARE(timeToX(int64_t(5000) * 700000, 5000, 0, 400), 20 + 1750);
    }

    // Elapsed time is h:mm:ss, with hours past 24 kept and milliseconds cut rather than rounded.
    // The clock text adds it to the 9:30 start and wraps at a day, so 25 hours reads 10:30:00.
    void timeTexts_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("elapsed");
        QTest::addColumn<QString>("clock");
        QTest::newRow("10 s") << qint64(10000) << "0:00:10"
                              << "9:30:10";
        QTest::newRow("ms dropped") << qint64(65999) << "0:01:05"
                                    << "9:31:05";
        QTest::newRow("hours") << qint64(3723000) << "1:02:03"
                               << "10:32:03";
        QTest::newRow("over a day") << qint64(90000000) << "25:00:00"
                                    << "10:30:00";
    }
    void timeTexts()
    {
        QFETCH(qint64, ms);
        QFETCH(QString, elapsed);
        QFETCH(QString, clock);
        const TDateTime start = encodeDateTime({2024, 5, 1, 9, 30, 0, 0});
        QCOMPARE(elapsedTimeText(ms, QLocale::c()), elapsed);
        QCOMPARE(clockTimeText(start, ms, QLocale::c()), clock);
    }

    // The separator comes from the locale, a period for Finnish, and elapsedTimeText uses it.
    void timeSeparatorOfLocale()
    {
        QCOMPARE(timeSeparator(QLocale::c()), QStringLiteral(":"));
        const QLocale finnish(QLocale::Finnish, QLocale::Finland);
        QCOMPARE(timeSeparator(finnish), QStringLiteral("."));
        QCOMPARE(elapsedTimeText(3723000, finnish), QStringLiteral("1.02.03"));
    }

    // 13 samples at 4 per column make 4 columns, the last holding one sample. NaN counts below
    // every number and comes out as -INFINITY. In column 2, lane 0's highest is 8, and lane 1's
    // highest is 7, the negation of -7.
    void reductionGivesLowestAndHighestOfEachColumn()
    {
        // Lane 0 as in the comments, lane 1 its negation, lane 2 constant, lane 3 all NaN.
        const std::vector<float> v = {5, 1, 9, 3, /**/ 2, 2, 2, 2, /**/ NAN, 4, -7, 8, /**/ 6};
        std::vector<ColumnValues<1>> out;
        reduceColumns<1>(
            int(v.size()), 4,
            [&](int i, FloatLanes *lanes) {
                lanes[0] = FloatLanes{v[i], -v[i], 0.5f, NAN};
            },
            out);
        QCOMPARE(out.size(), size_t(4));
        // Column 0: 1..9. Column 1: constant. Column 2: NaN is the lowest. Column 3: one sample.
        const float lowest[4] = {1, 2, -INFINITY, 6}, highest[4] = {9, 2, 8, 6};
        const float negLowest[4] = {-9, -2, -INFINITY, -6}, negHighest[4] = {-1, -2, 7, -6};
        for (size_t c = 0; c < out.size(); ++c) {
            QCOMPARE(out[c].lowest[0][0], lowest[c]);
            QCOMPARE(out[c].highest[0][0], highest[c]);
            QCOMPARE(out[c].lowest[0][1], negLowest[c]);
            QCOMPARE(out[c].highest[0][1], negHighest[c]);
            QCOMPARE(out[c].lowest[0][2], 0.5f);
            QCOMPARE(out[c].highest[0][2], 0.5f);
            QCOMPARE(out[c].lowest[0][3], -INFINITY);
            QCOMPARE(out[c].highest[0][3], -INFINITY);
        }
    }

    // Fifty random rounds of up to 500 samples and 40 per column, with NaN and infinities mixed
    // in, are compared against a plain per-column min and max taken over reductionKey. The last
    // column may be short, so the column count is n / spp rounded up.
    void reductionMatchesBruteForcePerLane()
    {
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> d(-1, 1);
        constexpr int lanes = 8;
        for (int round = 0; round < 50; ++round) {
            const int n = 1 + int(rng() % 500), spp = 1 + int(rng() % 40);
            std::vector<std::array<float, lanes>> v(static_cast<size_t>(n));
            for (auto &s : v) {
                for (float &x : s) {
                    const unsigned r = rng() % 20;
                    x = r == 0   ? NAN
                        : r == 1 ? INFINITY
                        : r == 2 ? -INFINITY
                                 : float(int(d(rng) * 4)) / 4; // ties abound
                }
            }
            std::vector<ColumnValues<2>> out;
            reduceColumns<2>(
                n, spp,
                [&](int i, FloatLanes *group) {
                    for (int g = 0; g < 2; ++g)
                        for (int k = 0; k < 4; ++k)
                            group[g][k] = v[size_t(i)][size_t(g * 4 + k)];
                },
                out);
            QCOMPARE(int(out.size()), (n + spp - 1) / spp);
            for (int c = 0; c * spp < n; ++c) {
                const int lo = c * spp, hi = std::min(n, lo + spp);
                for (int l = 0; l < lanes; ++l) {
                    float low = reductionKey(v[size_t(lo)][size_t(l)]), high = low;
                    for (int i = lo; i < hi; ++i) {
                        low = std::min(low, reductionKey(v[size_t(i)][size_t(l)]));
                        high = std::max(high, reductionKey(v[size_t(i)][size_t(l)]));
                    }
                    QCOMPARE(out[size_t(c)].lowest[l / 4][l % 4], low);
                    QCOMPARE(out[size_t(c)].highest[l / 4][l % 4], high);
                }
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestPlotCore)
#include "test_plotcore.moc"
