// keldra-tool measure against numpy: generated recordings with filled-in, repeated and
// device-error samples, a constant series, a synthetic recovery, spans of one sample, the
// event intervals, clock-time spans across midnight and a full slot; measure_check.py reads
// each file on its own and computes every statistic again.
#include "sim/generator.h"
#include "store/store.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The one interpreter used both to probe for numpy and to run measure_check.py, so numpy has to be
// importable by this python3 in particular.
const char kPython[] = "/usr/bin/python3";

// Parameters of one generated recording, copied field by field into GenOptions by file(). The
// defaults form the "faulty" recording, and every other row starts from a copy of it and changes
// only a few fields.
struct Recording
{
    int64_t samples = 3000;
    int rate = 100;
    FileForm form = FileForm::Standard;
    int events = 4, errors = 3, gaps = 2, badLines = 3;
    double recoveryTau = 0;
    int constantSeries = -1;
    DateTimeParts start{2024, 5, 1, 9, 30, 0, 0};
    uint64_t seed = 1;
};

} // namespace

// Registering the struct lets QTest::addColumn<Recording> and QFETCH carry it as a row value.
Q_DECLARE_METATYPE(Recording)

class TestMeasureNumpy : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // QFINDTESTDATA yields an empty string when the script is not found, which initTestCase
    // rejects.
    static QString script() { return QFINDTESTDATA("measure_check.py"); }

    // The file of a recording, generated once per name.
    QString file(const QString &name, const Recording &r)
    {
        // Files are cached by name in the temporary directory for the whole run, so rows sharing a
        // name ("full", "short", "recovery", "fast") reuse one file. A name must therefore always
        // come with the same Recording, or later rows would measure the file made for the first
        // one.
        const QString path = m_dir.filePath(name + QStringLiteral(".csv"));
        if (QFileInfo::exists(path))
            return path;
        GenOptions o;
        o.samples = r.samples;
        o.rate = r.rate;
        o.form = r.form;
        o.events = r.events;
        o.errors = r.errors;
        o.gaps = r.gaps;
        o.badLines = r.badLines;
        o.recoveryTau = r.recoveryTau;
        o.constantSeries = r.constantSeries;
        o.start = r.start;
        o.seed = r.seed;
        // An empty path means generation failed; agreesWithNumpy checks for it.
        return generateFile(o, path) ? path : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The tool is never looked up on PATH; KELDRA_TOOL must hold the path of an executable.
        QVERIFY2(QFileInfo(qEnvironmentVariable("KELDRA_TOOL")).isExecutable(),
                 "KELDRA_TOOL names keldra-tool");
        QVERIFY(!script().isEmpty());
        QProcess probe;
        probe.start(QLatin1String(kPython), {"-c", "import numpy"});
        // A failed start or a failed import both skip the whole test case rather than failing it.
        if (!probe.waitForFinished(60000) || probe.exitCode() != 0)
            QSKIP("numpy is missing (python3-numpy)");
    }

    void agreesWithNumpy_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<Recording>("recording");
        QTest::addColumn<QStringList>("toolArgs");
        QTest::addColumn<QStringList>("checkArgs"); // SPANS [BASELINE [TRUE_TAU]]

        Recording faulty;
        Recording full = faulty;
        // The "last sample" row hard-codes 719999 as the final index of this recording, so it must
        // stay SAMPLE_MAX - 1.
        full.samples = SAMPLE_MAX;
        full.events = 12;
        full.gaps = 20;
        full.badLines = 30;
        full.errors = 40;
        full.constantSeries = 8;  // GyrY
        Recording dense = faulty; // marks on most samples: intervals of 1 sample, some unused
        dense.samples = 400;
        dense.rate = 1000;
        dense.events = 300;
        dense.gaps = 6;
        dense.badLines = 20;
        dense.errors = 30;
        Recording shortForm = faulty;
        shortForm.form = FileForm::Short;
        shortForm.constantSeries = 2; // TOHb
        Recording midnight = faulty;
        // Starting at 23:58, the clock span 23:59:30.05 to 00:02:15.5 runs into the following day.
        midnight.start = {2024, 5, 1, 23, 58, 0, 0};
        Recording recovery = faulty;
        recovery.samples = 2400;
        recovery.rate = 500;
        recovery.recoveryTau = 30;
        recovery.events = 0;
        Recording fastRecovery = recovery;
        fastRecovery.samples = 6000;
        fastRecovery.rate = 100;
        fastRecovery.recoveryTau = 20;
        fastRecovery.constantSeries = 4; // AccX

        // toolArgs go to "keldra-tool measure" before the file path. checkArgs hand the checker
        // the same span in its own notation ("whole", "events", "a:b", or "from-to"), then the
        // baseline in seconds, then the recoveryTau the file was generated with.
        QTest::newRow("full slot, whole")
            << "full" << full << QStringList{} << QStringList{"whole"};
        QTest::newRow("full slot, events")
            << "full" << full << QStringList{"--events"} << QStringList{"events"};
        QTest::newRow("full slot, first sample")
            << "full" << full << QStringList{"--samples", "0:0"} << QStringList{"0:0"};
        QTest::newRow("full slot, last sample")
            << "full" << full << QStringList{"--samples", "719999:719999"}
            << QStringList{"719999:719999"};
        QTest::newRow("full slot, inner span, baseline 5 s")
            << "full" << full << QStringList{"--samples", "12345:400000", "--baseline", "5"}
            << QStringList{"12345:400000", "5"};
        QTest::newRow("one-sample intervals")
            << "dense" << dense << QStringList{"--events"} << QStringList{"events"};
        QTest::newRow("short form, whole")
            << "short" << shortForm << QStringList{} << QStringList{"whole"};
        QTest::newRow("short form, events")
            << "short" << shortForm << QStringList{"--events"} << QStringList{"events"};
        QTest::newRow("clock span across midnight")
            << "midnight" << midnight << QStringList{"--from", "23:59:30.05", "--to", "00:02:15.5"}
            << QStringList{"23:59:30.05-00:02:15.5"};
        // The tool gets no --baseline here while the checker is told 30, so agreement needs the
        // tool's default baseline to be 30 s.
        QTest::newRow("recovery at 500 ms")
            << "recovery" << recovery << QStringList{} << QStringList{"whole", "30", "30"};
        QTest::newRow("recovery at 500 ms, baseline 60 s")
            << "recovery" << recovery << QStringList{"--baseline", "60"}
            << QStringList{"whole", "60", "30"};
        QTest::newRow("recovery at 100 ms")
            << "fast" << fastRecovery << QStringList{} << QStringList{"whole", "30", "20"};
        QTest::newRow("recovery, extreme in the baseline window")
            << "fast" << fastRecovery << QStringList{"--baseline", "200"}
            << QStringList{"whole", "200"};
    }

    void agreesWithNumpy()
    {
        QFETCH(QString, name);
        QFETCH(Recording, recording);
        QFETCH(QStringList, toolArgs);
        QFETCH(QStringList, checkArgs);
        const QString path = file(name, recording);
        QVERIFY(!path.isEmpty());

        QProcess tool;
        // One output file serves every row and is overwritten each time.
        const QString output = m_dir.filePath(QStringLiteral("out.json"));
        tool.setStandardOutputFile(output);
        // The + binds before <<, so the arguments run "measure", then toolArgs, then the file path
        // last.
        tool.start(qEnvironmentVariable("KELDRA_TOOL"), QStringList{"measure"} + toolArgs << path);
        QVERIFY(tool.waitForFinished(120000));
        QCOMPARE(tool.exitCode(), 0);

        QProcess check;
        // stderr is merged in so that the report shown on failure includes the checker's
        // tracebacks.
        check.setProcessChannelMode(QProcess::MergedChannels);
        check.start(QLatin1String(kPython), QStringList{script(), path, output} + checkArgs);
        QVERIFY(check.waitForFinished(600000));
        const QByteArray report = check.readAll();
        QVERIFY2(check.exitCode() == 0, report.constData());
        // Exit code 0 alone does not pass; the checker must also report zero disagreements.
        QVERIFY2(report.contains(" 0 disagreements"), report.constData());
    }
};

QTEST_GUILESS_MAIN(TestMeasureNumpy)
#include "test_measure_numpy.moc"
