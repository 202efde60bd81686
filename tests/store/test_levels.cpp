// Block levels of the drawn series: every block against its samples after an entry and after
// the averaging changes, and when the levels no longer describe a slot.
#include "store/headlesswindow.h"
#include "store/levels.h"
#include "store/store.h"

#include <QTest>
#include <cmath>
#include <cstring>
#include <random>

namespace {

// Drawn series k (0..9) of a sample, in the levels' order.
float drawn(const SAMPLE_TYPE &s, int k)
{
    return k < 4 ? s.Nirs_Ave[k] : k < 7 ? s.Acc[k - 4] : s.Gyr[k - 7];
}

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Every block of every level against a plain pass over its samples; empty when all agree.
QString firstDisagreement(int slot)
{
    const SampleLevels *levels = sampleLevels(slot);
    if (!levels)
        return QStringLiteral("no levels");
    const int count = DataInfo[slot].Ex_count;
    if (levels->count != count)
        return QStringLiteral("count %1").arg(levels->count);
    for (int l = 0; l < LEVEL_COUNT; ++l) {
        const int size = 1 << LEVEL_SHIFTS[l];
        for (int b = 0; b < count / size; ++b) {
            const LevelBlock &block = levels->blocks[l][b];
            for (int k = 0; k < LEVEL_SERIES; ++k) {
                // Not-a-number counts as -infinity for the lowest and is passed over for the
                // highest.
                float low = INFINITY, high = -INFINITY;
                for (int i = b * size; i < (b + 1) * size; ++i) {
                    const float v = drawn(SampleData[slot][i], k);
                    low = std::min(low, std::isnan(v) ? -INFINITY : v);
                    if (!std::isnan(v))
                        high = std::max(high, v);
                }
                if (!sameBits(block.lowest[k], low) || !sameBits(block.highest[k], high))
                    return QStringLiteral("level %1 block %2 series %3: %4..%5, expected %6..%7")
                        .arg(l)
                        .arg(b)
                        .arg(k)
                        .arg(block.lowest[k])
                        .arg(block.highest[k])
                        .arg(low)
                        .arg(high);
            }
        }
    }
    return {};
}

} // namespace

class TestLevels : public QObject
{
    Q_OBJECT

    HeadlessWindow win;

    // count random samples into the free slot, entered as a file is; nanEvery: one value in
    // that many is not-a-number (0: none); nanBlock: samples 32..47 hold none but not-a-number.
    void enterRandom(int count, unsigned seed, int nanEvery, bool nanBlock)
    {
        QVERIFY(SetFreeNo());
        std::mt19937 rng(seed);
        std::uniform_real_distribution<float> value(-5, 5);
        for (int i = 0; i < count; ++i) {
            SAMPLE_TYPE &s = SampleData[FreeNo][i];
            s = SAMPLE_TYPE{};
            s.Seq = i;
            auto next = [&] {
                if (nanEvery > 0 && rng() % unsigned(nanEvery) == 0)
                    return NAN;
                if (rng() % 500 == 0)
                    return rng() % 2 ? INFINITY : -INFINITY;
                return value(rng);
            };
            for (float &v : s.Nirs)
                v = next();
            for (int k = 0; k < 3; ++k) {
                s.Acc[k] = next();
                s.Gyr[k] = next();
            }
            if (nanBlock && i >= 32 && i < 48) {
                for (float &v : s.Nirs)
                    v = NAN;
                s.Acc[1] = s.Gyr[2] = NAN;
            }
        }
        ClearInfo(NewInfo[0]);
        NewInfo[0].DeviceType = DEVICE_VM731;
        NewInfo[0].Log_Rate = 100;
        NewInfo[0].Rev2 = true;
        NewInfo[0].Ex_count = count;
        EntryNewData(SOURCE_OPEN_DIALOG);
    }

private slots:
    void init()
    {
        win = HeadlessWindow();
        setStoreWindow(&win);
        ResetStore();
    }
    void cleanup() { setStoreWindow(nullptr); }

    void levelsHoldEachBlocksExtremes_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("averaging");
        QTest::addColumn<int>("nanEvery");
        QTest::addColumn<bool>("nanBlock");
        QTest::addColumn<int>("laterAveraging");
        QTest::newRow("no averaging") << 20000 << 0 << 0 << false << 3;
        QTest::newRow("5 points, not-a-number") << 9000 << 2 << 40 << false << 0;
        QTest::newRow("11 points, a block of not-a-number") << 5000 << 5 << 0 << true << 1;
        QTest::newRow("mostly not-a-number") << 4096 * 3 + 5 << 1 << 2 << false << 4;
        QTest::newRow("shorter than a block") << 11 << 0 << 5 << false << 2;
        QTest::newRow("exactly one top block") << 4096 << 3 << 0 << false << 0;
    }
    // The NIRS averages (what is drawn) change with the averaging; the levels follow them.
    void levelsHoldEachBlocksExtremes()
    {
        QFETCH(int, count);
        QFETCH(int, averaging);
        QFETCH(int, nanEvery);
        QFETCH(bool, nanBlock);
        QFETCH(int, laterAveraging);
        win.averaging = averaging;
        enterRandom(count, unsigned(count + averaging), nanEvery, nanBlock);
        const int slot = WinInfo[0].DataNo;
        QString wrong = firstDisagreement(slot);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        const float before = count >= 16 ? sampleLevels(slot)->blocks[0][0].highest[0] : 0;
        win.averaging = laterAveraging;
        CalcAverageData(-1);
        wrong = firstDisagreement(slot);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        if (count >= 16 && laterAveraging != averaging && !nanBlock)
            QVERIFY(!sameBits(before, sampleLevels(slot)->blocks[0][0].highest[0]));
    }

    void levelsLapse_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("kept");
        QTest::newRow("nothing") << "nothing" << true;
        QTest::newRow("store reset") << "reset" << false;
        QTest::newRow("more samples") << "count" << false;
        QTest::newRow("slot closed") << "closed" << false;
        QTest::newRow("dropped") << "dropped" << false;
        QTest::newRow("dropped and built") << "rebuilt" << true;
    }
    void levelsLapse()
    {
        QFETCH(QString, change);
        QFETCH(bool, kept);
        enterRandom(1000, 5, 0, false);
        const int slot = WinInfo[0].DataNo;
        QVERIFY(sampleLevels(slot));
        if (change == QLatin1String("reset")) {
            ResetStore();
            DataInfo[slot].Enable = true; // a slot filled straight after the reset
            DataInfo[slot].Ex_count = 1000;
        } else if (change == QLatin1String("count")) {
            DataInfo[slot].Ex_count = 1016;
        } else if (change == QLatin1String("closed")) {
            DataInfo[slot].Enable = false;
        } else if (change == QLatin1String("dropped")) {
            DropSampleLevels(slot);
        } else if (change == QLatin1String("rebuilt")) {
            DropSampleLevels(slot);
            BuildSampleLevels(slot);
        }
        QCOMPARE(sampleLevels(slot) != nullptr, kept);
    }

    // A measurement entered into a slot afresh is described by levels of its own.
    void enteringAgainBuildsAgain()
    {
        enterRandom(3000, 1, 0, false);
        enterRandom(3000, 2, 0, false);
        DataInfo[0].Enable = false; // window [1] closed: its slot is free again
        WindowCount = 1;
        WinInfo[0].DataNo = 1;
        enterRandom(5000, 3, 7, false);
        QCOMPARE(WinInfo[1].DataNo, 0);
        QString wrong = firstDisagreement(0);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
        wrong = firstDisagreement(1);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }
};

QTEST_GUILESS_MAIN(TestLevels)
#include "test_levels.moc"
