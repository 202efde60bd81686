// keldra-tool measure end to end: the span options, exit statuses and messages, the exact
// shape of its JSON Lines and of its CSV table, and the numbers against the library run in
// this process on the same file.
#include "files/reader.h"
#include "measure/intervals.h"
#include "measure/kinetics.h"
#include "measure/measureindex.h"
#include "sim/generator.h"
#include "sim/scriptedprompts.h"
#include "store/headlesswindow.h"
#include "store/store.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

namespace {

// Result of one run of the tool. exitCode stays -1 when the process times out or does not exit
// normally, so a crash can never pass a check that expects 0, 1 or 2.
struct Run
{
    int exitCode = -1;
    QByteArray out, err;
};

// Runs the program named by KELDRA_TOOL with "measure" put before the given words and waits up to
// 60 s. On timeout the default Run comes back, with empty output and exit code -1.
Run measure(const QStringList &args)
{
    QProcess p;
    p.start(qEnvironmentVariable("KELDRA_TOOL"), QStringList{"measure"} + args);
    Run r;
    if (!p.waitForFinished(60000))
        return r;
    // A crash or kill is mapped to -1 rather than reading exitCode(), which would not hold a real
    // status in that case.
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// Equal to the 12 significant digits the tool prints.
bool same(double printed, double value)
{
    // Relative tolerance, so it scales with the value: for 65.0 a difference up to 6.5e-10 passes.
    // For a value of 0 only an exact 0 passes.
    return std::abs(printed - value) <= 1e-11 * std::abs(value);
}

// Splits stdout into lines. Only the one empty element left by the final newline is dropped; blank
// lines inside the output stay, so they count toward the sizes the tests check.
QList<QByteArray> lines(const QByteArray &out)
{
    QList<QByteArray> l = out.split('\n');
    if (!l.isEmpty() && l.back().isEmpty())
        l.removeLast();
    return l;
}

} // namespace

class TestMeasureTool : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // m_file is the full recording, m_short the same recording in the short form, m_broken a file
    // that has only its first header line.
    QString m_file, m_short, m_broken;
    // Window the store is pointed at while a file is opened in this process. It is detached again
    // right after each open.
    HeadlessWindow m_win;

    // Returns an empty path when generation fails, which initTestCase then checks.
    static QString generated(const QString &path, GenOptions o)
    {
        return generateFile(o, path) ? path : QString();
    }

private slots:
    // Both generated files use the same options (2000 samples, 3 events, one gap, two bad lines,
    // recovery tau 10). Only the form differs for the short file, so their numbers stay
    // comparable.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        GenOptions o;
        o.samples = 2000;
        o.events = 3;
        o.gaps = 1;
        o.badLines = 2;
        o.recoveryTau = 10;
        m_file = generated(m_dir.filePath("rec.csv"), o);
        o.form = FileForm::Short;
        m_short = generated(m_dir.filePath("short.csv"), o);
        QVERIFY(!m_file.isEmpty() && !m_short.isEmpty());
        m_broken = m_dir.filePath("broken.csv");
        QFile f(m_broken);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // A header line alone, with nothing after it. unreadableFilesExitOne expects the reader's
        // "Data format error." for this file.
        f.write("S/N,Vm731-A00123,RATE,10,TH, 3.5,RANGE,4,500\r\n");
    }

    void jsonHasTheDocumentedShape()
    {
        // The expected times put sample 100 at 09:30:10 and sample 1500 at 09:32:30, so the 1400
        // samples between them span the 140 s in duration_s.
        const Run r = measure({"--samples", "100:1500", m_file});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QByteArray());
        const QList<QByteArray> l = lines(r.out);
        QCOMPARE(l.size(), 1);
        QVERIFY2(l[0].startsWith("{\"span\": {\"from\": 100, \"to\": 1500, \"start\": \"2024-05-01 "
                                 "09:30:10.000\", \"end\": \"2024-05-01 09:32:30.000\", "
                                 "\"duration_s\": 140}, \"series\": {\"OXHb\": {\"n\": "),
                 l[0].constData());
        // Keys in their order, once each.
        const char *keys[] = {"\"OXHb\": {\"n\": ",
                              ", \"left_out\": ",
                              ", \"mean\": ",
                              ", \"sd\": ",
                              ", \"min\": ",
                              ", \"min_at\": ",
                              ", \"max\": ",
                              ", \"max_at\": ",
                              ", \"first\": ",
                              ", \"last\": ",
                              ", \"delta\": ",
                              ", \"slope_per_min\": ",
                              ", \"kinetics\": {\"extreme\": ",
                              ", \"extreme_at\": ",
                              ", \"baseline\": ",
                              ", \"t_half_s\": ",
                              ", \"tau_s\": ",
                              ", \"r2\": ",
                              "}}, \"DXHb\": {",
                              "\"TOHb\": {",
                              "\"StO2\": {",
                              "\"AccX\": {",
                              "\"AccY\": {",
                              "\"AccZ\": {",
                              "\"GyrX\": {",
                              "\"GyrY\": {",
                              "\"GyrZ\": {"};
        // Each key is searched from where the previous one was found. A key that is missing (-1)
        // or that only appears earlier fails the check.
        qsizetype at = 0;
        for (const char *k : keys) {
            const qsizetype next = l[0].indexOf(k, at);
            QVERIFY2(next >= at, k);
            at = next;
        }
        // The last series, GyrZ, must end the line with a null kinetics object and close all three
        // objects.
        QVERIFY(l[0].endsWith("\"kinetics\": null}}}"));
        const QJsonObject o = QJsonDocument::fromJson(l[0]).object();
        // Parsing the line as JSON also checks that it is valid. The series object must hold the
        // 10 channels listed above.
        QCOMPARE(o["series"].toObject().keys().size(), 10);
    }

    // The same file is opened in this process through the store, with a scripted answer for the
    // open prompt. Then the library's stats and kinetics for StO2 over 100:1500 with baseline 12.5
    // are compared with what the tool prints for the same span and baseline.
    void numbersAreTheLibrarys()
    {
        setStoreWindow(&m_win);
        ResetStore();
        ScriptedPrompts prompts;
        prompts.openAnswers << m_file;
        OpenMeasurementFile(prompts);
        setStoreWindow(nullptr);
        const SampleSpan span{100, 1500};
        const SeriesStats st = measureIndex(0).stats(MeasureSeries::StO2, span);
        const Kinetics k = recoveryKinetics(0, MeasureSeries::StO2, span, 12.5);

        const Run r = measure({"--samples", "100:1500", "--baseline", "12.5", m_file});
        const QJsonObject s =
            QJsonDocument::fromJson(r.out).object()["series"].toObject()["StO2"].toObject();
        QCOMPARE(s["n"].toInt(), st.n);
        QCOMPARE(s["left_out"].toInt(), st.leftOut);
        QVERIFY(same(s["mean"].toDouble(), *st.mean));
        QVERIFY(same(s["sd"].toDouble(), *st.sd));
        QCOMPARE(s["min_at"].toInt(), st.minAt);
        // max is compared at float precision, the precision of a stored sample, rather than with
        // the 12-digit tolerance used for the derived values.
        QCOMPARE(float(s["max"].toDouble()), float(*st.max));
        const QJsonObject kin = s["kinetics"].toObject();
        QVERIFY(same(kin["baseline"].toDouble(), *k.baseline));
        QVERIFY(same(kin["tau_s"].toDouble(), *k.tauS));
        // t_half_s must match exactly, with no tolerance.
        QCOMPARE(kin["t_half_s"].toDouble(), *k.tHalfS);
    }

    void csvIsOneTable()
    {
        // With --events there is one span per event interval. The CSV has one header row and then
        // one row per series per span.
        const Run r = measure({"--events", "--format", "csv", m_file});
        QCOMPARE(r.exitCode, 0);
        const QList<QByteArray> l = lines(r.out);
        QCOMPARE(l[0], QByteArray("from,to,start,end,duration_s,series,unit,n,left_out,mean,sd,min,"
                                  "min_at,max,max_at,first,last,delta,slope_per_min,extreme,"
                                  "extreme_at,baseline,t_half_s,tau_s,r2"));
        setStoreWindow(&m_win);
        ResetStore();
        ScriptedPrompts prompts;
        prompts.openAnswers << m_file;
        OpenMeasurementFile(prompts);
        setStoreWindow(nullptr);
        const QList<SampleSpan> spans = eventIntervals(0);
        // The row count comes from the library's event intervals: 1 header row plus 10 series rows
        // for each interval.
        QCOMPARE(l.size(), 1 + 10 * spans.size());
        for (qsizetype i = 1; i < l.size(); ++i)
            QCOMPARE(l[i].count(','), 24);
        QVERIFY(
            l[1].startsWith("0," + QByteArray::number(spans[0].to) + ",2024-05-01 09:30:00.000,"));
        // Row 5 is the fifth series of the first span. It follows the JSON order OXHb, DXHb, TOHb,
        // StO2, AccX, and carries the unit G.
        QVERIFY(l[5].contains(",AccX,G,"));
        QVERIFY(l[5].endsWith(",,,,,,")); // no kinetics for a motion channel
    }

    void shortFormHasTwoSeries()
    {
        const Run json = measure({m_short});
        QCOMPARE(json.exitCode, 0);
        const QJsonObject series = QJsonDocument::fromJson(json.out).object()["series"].toObject();
        // QJsonObject::keys() comes back sorted, so this checks only which series are present. The
        // order in the printed text is checked on the next line.
        QCOMPARE(series.keys(), (QStringList{"StO2", "TOHb"}));
        QVERIFY(json.out.indexOf("\"TOHb\"") < json.out.indexOf("\"StO2\""));
        const Run csv = measure({"--format=csv", m_short});
        // One span for the whole recording: the header row plus one row for each of the two
        // series.
        QCOMPARE(lines(csv.out).size(), 3);
    }

    void spanProblemsExitOne_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("message");
        // Each row pairs span words with a fragment that must appear in stderr; the file name is
        // appended later.
        QTest::newRow("reversed") << QStringList{"--samples", "20:10"} << QByteArray("reversed");
        QTest::newRow("past the end")
            << QStringList{"--samples", "10:99999"} << QByteArray("outside the recording");
        QTest::newRow("negative") << QStringList{"--samples", "-1:5"}
                                  << QByteArray("outside the recording");
        QTest::newRow("clock past the end") << QStringList{"--from", "09:30:00", "--to", "09:40:00"}
                                            << QByteArray("outside the recording");
        QTest::newRow("clock before the start")
            << QStringList{"--from", "09:00:00", "--to", "09:31:00"}
            << QByteArray("outside the recording");
        // Samples are 100 ms apart, as the 140 s for 1400 samples shows. The window .01 to .09
        // therefore falls strictly between sample 0 and sample 1.
        QTest::newRow("no sample between")
            << QStringList{"--from", "09:30:00.01", "--to", "09:30:00.09"}
            << QByteArray("no sample");
    }

    void spanProblemsExitOne()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, message);
        // args is the row's own copy, so appending the file does not change the test data.
        const Run r = measure(args << m_file);
        QCOMPARE(r.exitCode, 1);
        // A span problem must leave stdout empty, not print a partial result.
        QCOMPARE(r.out, QByteArray());
        QVERIFY2(r.err.contains(message), r.err.constData());
    }

    void unreadableFilesExitOne()
    {
        // Unlike read, which prints an empty summary for a missing file, measure exits 1 and names
        // the cause.
        const Run missing = measure({m_dir.filePath("none.csv")});
        QCOMPARE(missing.exitCode, 1);
        QVERIFY(missing.err.contains("no such file"));
        const Run broken = measure({m_broken});
        QCOMPARE(broken.exitCode, 1);
        QCOMPARE(broken.out, QByteArray());
        QVERIFY2(broken.err.contains("Data format error."), broken.err.constData());
    }

    void usageErrorsExitTwo_data()
    {
        QTest::addColumn<QStringList>("args");
        // "f" names no real file. Exit 2 rather than 1 shows that these faults are found before
        // any file is opened.
        QTest::newRow("no file") << QStringList{};
        QTest::newRow("two files") << QStringList{"a.csv", "b.csv"};
        QTest::newRow("samples and events") << QStringList{"--samples", "1:2", "--events", "f"};
        QTest::newRow("from without to") << QStringList{"--from", "09:30:00", "f"};
        QTest::newRow("bad clock time") << QStringList{"--from", "9h", "--to", "10:00:00", "f"};
        QTest::newRow("bad samples") << QStringList{"--samples", "1-2", "f"};
        QTest::newRow("bad format") << QStringList{"--format", "xml", "f"};
        QTest::newRow("negative baseline") << QStringList{"--baseline", "-1", "f"};
        QTest::newRow("unknown option") << QStringList{"--mean", "f"};
        // The option comes last, so there is no word left to be its value.
        QTest::newRow("missing value") << QStringList{"f", "--baseline"};
    }

    void usageErrorsExitTwo()
    {
        QFETCH(QStringList, args);
        const Run r = measure(args);
        QCOMPARE(r.exitCode, 2);
        QCOMPARE(r.out, QByteArray());
        QVERIFY2(r.err.contains("usage: keldra-tool measure"), r.err.constData());
    }

    void helpListsMeasure()
    {
        QProcess p;
        // The top-level --help, not the measure subcommand, must list measure's span choices.
        p.start(qEnvironmentVariable("KELDRA_TOOL"), {"--help"});
        QVERIFY(p.waitForFinished(60000));
        QVERIFY(
            p.readAllStandardOutput().contains("keldra-tool measure [--samples I:J | --from "
                                               "hh:mm:ss[.zzz] --to hh:mm:ss[.zzz] | --events]"));
    }
};

QTEST_GUILESS_MAIN(TestMeasureTool)
#include "test_measuretool.moc"
