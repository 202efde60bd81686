// keldra-gen: the same seed gives the same bytes, every form opens cleanly in the viewer's
// reader with the marks, gaps and unreadable lines asked for, and the values look recorded.
#include "files/reader.h"
#include "sim/scriptedprompts.h"
#include "store/headlesswindow.h"
#include "store/store.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

// m_dir holds every generated file for the run, and m_win is lent to the store only while open()
// runs.
class TestGen : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    HeadlessWindow m_win;

    // keldra-gen is looked for in the same folder as the KELDRA_TOOL binary.
    static QString gen()
    {
        return QFileInfo(qEnvironmentVariable("KELDRA_TOOL")).dir().filePath("keldra-gen");
    }

    // Runs keldra-gen; returns its exit status, or -1 when it did not finish.
    static int run(const QStringList &args, QByteArray *out = nullptr)
    {
        QProcess p;
        p.start(gen(), args);
        // Stdout is read only after the process finishes, and only when out is given.
        if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit)
            return -1;
        if (out)
            *out = p.readAllStandardOutput();
        return p.exitCode();
    }

    QStringList open(const QString &path)
    {
        // ResetStore clears the previous test's data before the open. The path is given as the
        // answer to the open prompt. An empty returned list means the file opened without any
        // message. The results stay in DataInfo, SampleData, EventList and WindowCount for the
        // checks.
        setStoreWindow(&m_win);
        ResetStore();
        ScriptedPrompts prompts;
        prompts.openAnswers << path;
        OpenMeasurementFile(prompts);
        setStoreWindow(nullptr);
        return prompts.messages();
    }

    // Counts samples among the first Ex_count of slot whose Status has any bit of bit set.
    static int count(int slot, uint16_t bit)
    {
        int n = 0;
        for (int i = 0; i < DataInfo[slot].Ex_count; ++i)
            n += (SampleData[slot][i].Status & bit) != 0;
        return n;
    }

    static int events(int slot)
    {
        int n = 0;
        // EventList is read from the front until the first -1. A full list stops at EVENT_MAX.
        while (n < EVENT_MAX && EventList[slot][n] != -1)
            ++n;
        return n;
    }

private slots:
    // The failure message shows the path that was looked for.
    void initTestCase() { QVERIFY2(QFileInfo(gen()).isExecutable(), qPrintable(gen())); }

    void sameSeedSameBytes()
    {
        QByteArray a, b, c;
        QCOMPARE(run({"--samples", "500", "--seed", "9", "--gaps", "2"}, &a), 0);
        QCOMPARE(run({"--samples", "500", "--seed", "9", "--gaps", "2"}, &b), 0);
        // Runs a and b share seed 9 and must match byte for byte. Run c uses seed 10 and must
        // differ.
        QCOMPARE(run({"--samples", "500", "--seed", "10", "--gaps", "2"}, &c), 0);
        QVERIFY(a.size() > 300 * 90); // gaps leave out at most 100 of the 500 lines
        QCOMPARE(a, b);
        QVERIFY(a != c);
    }

    void opensCleanly_data()
    {
        QTest::addColumn<QStringList>("args");
        // windows is the expected WindowCount. rev2 is the expected DataInfo Rev2, false only for
        // the short form.
        QTest::addColumn<int>("windows");
        QTest::addColumn<bool>("rev2");
        QTest::newRow("standard 100 ms") << QStringList{"--rate", "100"} << 1 << true;
        QTest::newRow("short 1000 ms")
            << QStringList{"--form", "short", "--rate", "1000"} << 1 << false;
        QTest::newRow("two channels 200 ms")
            << QStringList{"--form", "two", "--rate", "200"} << 2 << true;
        QTest::newRow("gaps at 50 ms") << QStringList{"--rate", "50", "--gaps", "4"} << 1 << true;
        QTest::newRow("gaps at 5000 ms")
            << QStringList{"--rate", "5000", "--gaps", "4"} << 1 << true;
    }

    // Gaps are filled in again by the reader, so every sample position comes back.
    void opensCleanly()
    {
        QFETCH(QStringList, args);
        QFETCH(int, windows);
        QFETCH(bool, rev2);
        const QString path = m_dir.filePath("gen.csv");
        QCOMPARE(run(args + QStringList{"--samples", "3000", "--events", "6", "--errors", "4", "-o",
                                        path}),
                 0);
        QCOMPARE(open(path), QStringList());
        QCOMPARE(WindowCount, windows);
        for (int s = 0; s < windows; ++s) {
            QCOMPARE(DataInfo[s].Ex_count, 3000);
            QCOMPARE(DataInfo[s].Rev2, rev2);
            QVERIFY(events(s) >= 1 && events(s) <= 6);
            // Without --bad-lines, no sample may come back marked as repeated.
            QCOMPARE(count(s, STATUS_REPEATED), 0);
        }
        // --errors 4 must give between one and four file-error samples, counted on the first slot
        // only.
        QVERIFY(count(0, STATUS_FILE_ERROR) >= 1 && count(0, STATUS_FILE_ERROR) <= 4);
        // No --start is given, so the log starts at the generator's default of 2024-05-01
        // 09:30:00.
        QCOMPARE(DataInfo[0].Log_start, encodeDateTime({2024, 5, 1, 9, 30, 0, 0}));
    }

    void valuesVarySlowly()
    {
        const QString path = m_dir.filePath("slow.csv");
        QCOMPARE(run({"--samples", "20000", "--rate", "100", "-o", path}), 0);
        QCOMPARE(open(path), QStringList());
        // step sums the changes in Nirs[0], and lo and hi track the range of Nirs[3].
        double step = 0, lo = 1, hi = 0;
        for (int i = 0; i < DataInfo[0].Ex_count; ++i) {
            const SAMPLE_TYPE &s = SampleData[0][i];
            if (i)
                step += std::fabs(s.Nirs[0] - SampleData[0][i - 1].Nirs[0]);
            lo = std::min(lo, double(s.Nirs[3]));
            hi = std::max(hi, double(s.Nirs[3]));
            // Nirs[2] must equal Nirs[0] + Nirs[1] to within 2e-4 on every sample.
            QVERIFY(std::fabs(s.Nirs[2] - (s.Nirs[0] + s.Nirs[1])) < 2e-4);
            const double g = std::sqrt(s.Acc[0] * s.Acc[0] + s.Acc[1] * s.Acc[1]);
            QVERIFY2(g > 0.3 && g < 3, "gravity keeps the accelerometer near 1 G");
        }
        // The average change in Nirs[0] per sample must stay below 0.002.
        QVERIFY(step / DataInfo[0].Ex_count < 0.002);
        QVERIFY(lo >= 0.3 && hi <= 0.95 && hi - lo > 0.01);
    }

    void badLinesAreRepeated()
    {
        const QString path = m_dir.filePath("bad.csv");
        // With --errors 0, the bad lines come back only as repeated samples, never as file errors.
        QCOMPARE(run({"--samples", "2000", "--rate", "1000", "--bad-lines", "3", "--errors", "0",
                      "-o", path}),
                 0);
        QCOMPARE(open(path), QStringList());
        QVERIFY(count(0, STATUS_REPEATED) >= 1);
        QCOMPARE(count(0, STATUS_FILE_ERROR), 0);
    }

    void shapesForMeasuring()
    {
        const QString path = m_dir.filePath("shapes.csv");
        QCOMPARE(run({"--samples", "4000", "--rate", "100", "--recovery", "20", "--constant",
                      "AccY", "--errors", "0", "-o", path}),
                 0);
        QCOMPARE(open(path), QStringList());
        const SAMPLE_TYPE *s = SampleData[0];
        // 4000 samples at 100 ms with the dip at 1000. Nirs[3]*100 is 70 just before and 50 at the
        // dip, a depth of 20. 200 samples later is 20 s, the --recovery value, so 70 - 20/e ≈
        // 62.64 is expected. Nirs[0] is expected near 0.01 - 0.08/e ≈ -0.0194, and Nirs[1] near
        // -0.005 + 0.02/e ≈ 0.0024.
        const int dip = 1000; // a quarter of the recording
        // --constant AccY keeps Acc[1] equal to the first sample's value throughout.
        for (int i = 1; i < 4000; ++i)
            QCOMPARE(s[i].Acc[1], s[0].Acc[1]);
        QVERIFY(std::fabs(s[dip - 1].Nirs[3] * 100 - 70) < 0.02);
        QVERIFY(std::fabs(s[dip].Nirs[3] * 100 - 50) < 0.02);
        // One time constant after the dip: 1/e of the depth is left.
        QVERIFY(std::fabs(s[dip + 200].Nirs[3] * 100 - (70 - 20 / M_E)) < 0.02);
        QVERIFY(std::fabs(s[dip + 200].Nirs[0] - (0.01 - 0.08 / M_E)) < 2e-4);
        QVERIFY(std::fabs(s[dip + 200].Nirs[1] - (-0.005 + 0.02 / M_E)) < 2e-4);
    }

    // Every K-th sample marked, and no other: 3000 marks where a graph shows 1000.
    void marksOnEveryKthSample_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("every");
        QTest::newRow("standard, every sample") << "standard" << 1;
        QTest::newRow("standard, every 4th") << "standard" << 4;
        QTest::newRow("two channels, every 2nd") << "two" << 2;
    }

    void marksOnEveryKthSample()
    {
        QFETCH(QString, form);
        QFETCH(int, every);
        // Scaling by every gives exactly 3000 marks per channel. With every 4 there are 12000
        // samples and marks at 3, 7, …, 11999.
        const int samples = 3000 * every;
        const QString path = m_dir.filePath("every.csv");
        QCOMPARE(run({"--samples", QString::number(samples), "--events", "0", "--event-every",
                      QString::number(every), "--form", form, "-o", path}),
                 0);
        const QStringList messages = open(path);
        const int channels = form == QLatin1String("two") ? 2 : 1;
        // The single message counts the marks not shown: 2000 per channel, so 4000 for the
        // two-channel form.
        QCOMPARE(messages, QStringList{marksNotShownText(2000 * channels)});
        QList<int32_t> expected;
        for (int i = every - 1; i < samples; i += every)
            expected << i;
        for (int c = 0; c < channels; ++c) {
            QCOMPARE(DataInfo[c].Ex_count, samples);
            QCOMPARE(events(c), EVENT_MAX);
            // The event list is full, yet EventMarks must still return every marked index, not
            // only the ones kept in the list.
            QCOMPARE(EventMarks(c, SAMPLE_MAX), expected);
        }
    }

    void usage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        // Only --help exits with 0. Every other row is refused with status 2, for example the date
        // 2024-02-30, which does not exist.
        QTest::newRow("help") << QStringList{"--help"} << 0;
        QTest::newRow("rate 49") << QStringList{"--rate", "49"} << 2;
        QTest::newRow("unknown form") << QStringList{"--form", "long"} << 2;
        QTest::newRow("bad start") << QStringList{"--start", "2024-02-30 00:00:00"} << 2;
        QTest::newRow("unknown option") << QStringList{"--colour", "red"} << 2;
        QTest::newRow("missing value") << QStringList{"--samples"} << 2;
        QTest::newRow("recovery 0") << QStringList{"--recovery", "0"} << 2;
        QTest::newRow("unknown constant series") << QStringList{"--constant", "Batt"} << 2;
        QTest::newRow("negative mark spacing") << QStringList{"--event-every", "-1"} << 2;
    }

    void usage()
    {
        QFETCH(QStringList, args);
        QFETCH(int, status);
        QByteArray out;
        QCOMPARE(run(args, &out), status);
        // The usage text opens stdout only on success; a refusal puts none of it on stdout.
        QCOMPARE(out.startsWith("usage: keldra-gen"), status == 0);
    }
};

QTEST_GUILESS_MAIN(TestGen)
#include "test_gen.moc"
