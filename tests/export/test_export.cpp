// Exports: the unmeasured samples found again, the EDF+ range fields, every value back within
// one step, whole-file-or-nothing on a failing write, keldra-tool export's exit statuses, and
// File > Export on the real main window.
#include "app/form1.h"
#include "export/edf.h"
#include "export/exportcommands.h"
#include "export/exportformat.h"
#include "export/picture.h"
#include "files/reader.h"
#include "sim/generator.h"
#include "sim/scriptedprompts.h"
#include "store/headlesswindow.h"
#include "store/store.h"
#include "tests/export/exportchecks.h"

#include <QAction>
#include <QDir>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QSaveFile>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Kind = SampleKind;

// A slot filled by hand: times in ms, values (Nirs[0]) and status bits per sample.
void fillSlot(int rate, const QList<int> &timesMs, const QList<float> &values,
              const QList<uint16_t> &status)
{
    // Starts from an empty store, so samples and events from an earlier row cannot leak into slot
    // 0. Only slot 0 is filled, and the three lists must be the same length because each one is
    // indexed by i.
    ResetStore();
    DATA_INFO_TYPE &info = DataInfo[0];
    ClearInfo(info);
    info.Enable = true;
    info.Log_Rate = rate;
    info.Rev2 = true;
    // Ex_count is the number of hand-filled samples, one for each entry of timesMs.
    info.Ex_count = int(timesMs.size());
    ClearEventList(0);
    for (int i = 0; i < timesMs.size(); ++i) {
        SAMPLE_TYPE &s = SampleData[0][i];
        // Each sample is first reset to a value-initialised SAMPLE_TYPE, so fields the test does
        // not set (the other Nirs entries, for one) are zero rather than left over from earlier
        // rows.
        s = SAMPLE_TYPE{};
        s.Seq = i;
        // Times are given in milliseconds and stored as days through msToDays. The test rows
        // always give them relative to 0.
        s.Time = msToDays(timesMs[i]);
        s.Nirs[0] = values[i];
        s.Status = status[i];
    }
}

// Renders runs as space-separated "label@firstxcount" entries. A Filled run starting at sample 1
// with two samples reads "BAD_filled@1x2", as the data rows expect. An empty run list gives the
// empty string.
QString runsText(const QList<SampleRun> &runs)
{
    QStringList out;
    for (const SampleRun &r : runs)
        out << QStringLiteral("%1@%2x%3").arg(runLabel(r.kind)).arg(r.first).arg(r.count);
    return out.join(u' ');
}

// Everything the test needs from an EDF file, as parsed by readEdf.
struct EdfFile
{
    // Both stay 0 when the file cannot be opened, so a missing file shows up as zero signals and
    // empty value lists.
    int records = 0, signalCount = 0;
    QList<QByteArray> labels;
    // Physical minimum and maximum of each signal, parsed from their 8-character header fields.
    QList<double> pmin, pmax;
    // Samples per data record for each signal. The decoding loop walks exactly this many two-byte
    // values per signal per record.
    QList<int> perRecord;
    // Each list ends up with records × perRecord[i] entries. The annotations signal is decoded
    // like any other signal.
    QList<QList<double>> values; // per signal, physical
};

// A reader of the file's own: header fields and 16-bit samples turned back into values.
EdfFile readEdf(const QString &path)
{
    EdfFile e;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return e;
    const QByteArray b = f.readAll();
    // Fixed EDF header fields are space-padded ASCII, hence trimmed. The signal count is the 4
    // bytes at 252 and the record count is the 8 bytes at 236.
    const int ns = b.mid(252, 4).trimmed().toInt();
    e.records = b.mid(236, 8).trimmed().toInt();
    e.signalCount = ns;
    // Signal headers are stored field by field: all ns labels, then all ns entries of the next
    // field, and so on. A field therefore sits at 256 + offset·ns + i·width. With ns = 3, signal
    // 1's physical minimum is at 256 + 312 + 8 = 576.
    auto fieldOf = [&](int offset, int width, int i) {
        return b.mid(256 + offset * ns + i * width, width).trimmed();
    };
    for (int i = 0; i < ns; ++i) {
        e.labels << fieldOf(0, 16, i);
        e.pmin << fieldOf(104, 8, i).toDouble();
        e.pmax << fieldOf(112, 8, i).toDouble();
        e.perRecord << fieldOf(216, 8, i).toInt();
        e.values << QList<double>();
    }
    // Samples start after the 256-byte fixed header plus 256 header bytes per signal, so ns = 3
    // puts them at 1024.
    qsizetype at = 256 * (ns + 1);
    // Each record holds every signal's block in turn, perRecord[i] samples of two bytes each. at
    // advances through the file in exactly that order.
    for (int r = 0; r < e.records; ++r) {
        for (int i = 0; i < ns; ++i) {
            for (int k = 0; k < e.perRecord[i]; ++k, at += 2) {
                // Samples are little-endian 16-bit two's complement: low byte first, high byte
                // shifted up, then reinterpreted as signed.
                const auto d = int16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8);
                // Maps the digital range -32768..32767 linearly onto pmin..pmax. d = -32768 gives
                // pmin and d = 32767 gives pmax. The header's digital min/max fields are not read.
                e.values[i] << (d + 32768) * (e.pmax[i] - e.pmin[i]) / 65535.0 + e.pmin[i];
            }
        }
    }
    return e;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // An unreadable file yields an empty array, so comparisons against expected bytes fail rather
    // than crash.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Opens a generated file through the reader into an empty store, as keldra-tool does.
bool readGenerated(const GenOptions &options, const QString &path)
{
    QSaveFile out(path);
    // QSaveFile makes the generated file appear only if generation and commit both succeed;
    // otherwise nothing is read.
    if (!out.open(QIODevice::WriteOnly) || !generateFile(options, out) || !out.commit())
        return false;
    // A single static HeadlessWindow is attached to the store only while the file is opened, and
    // detached again below.
    static HeadlessWindow window;
    setStoreWindow(&window);
    ResetStore();
    ScriptedPrompts prompts;
    // The scripted open prompt answers with path, so OpenMeasurementFile reads that file with no
    // dialog.
    prompts.openAnswers << path;
    OpenMeasurementFile(prompts);
    setStoreWindow(nullptr);
    // Success means no message was shown and at least one window was opened from the file.
    return prompts.messages().isEmpty() && WindowCount > 0;
}

struct ToolRun
{
    // -1 is kept whenever the tool does not exit normally within 120 s, whether it timed out or
    // crashed.
    int exitCode = -1;
    QByteArray err;
};

ToolRun runTool(const QStringList &args)
{
    QProcess p;
    // The tool's path comes from the KELDRA_TOOL environment variable, so the test can run against
    // any build of it.
    p.start(qEnvironmentVariable("KELDRA_TOOL"), args);
    ToolRun r;
    if (p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit)
        r.exitCode = p.exitCode();
    r.err = p.readAllStandardError();
    return r;
}

// keldra-tool under an address-space limit of limitMb (set in the child before it starts).
ToolRun runToolLimited(const QStringList &args, int limitMb, QProcess::ExitStatus *status)
{
    QProcess p;
    // The modifier runs in the child after fork and before exec, so only the tool is limited,
    // never the test process. limitMb << 20 turns megabytes into bytes: 256 becomes 268435456. The
    // soft and hard limits are set equal.
    p.setChildProcessModifier([limitMb] {
        const rlim_t bytes = rlim_t(limitMb) << 20;
        const rlimit limit{bytes, bytes};
        setrlimit(RLIMIT_AS, &limit);
    });
    p.start(qEnvironmentVariable("KELDRA_TOOL"), args);
    ToolRun r;
    // Unlike runTool, the exit code is read whatever happened. The exit status goes back through
    // status, so the caller can tell a crash from a normal exit.
    p.waitForFinished(120000);
    *status = p.exitStatus();
    r.exitCode = p.exitCode();
    r.err = p.readAllStandardError();
    return r;
}

// The BATT cells of a generated file's sample lines (cell 2, and 15 for a second channel).
QList<QList<float>> batteryCells(const QString &path)
{
    // One list per channel. The second list stays empty for one-channel files.
    QList<QList<float>> out(2);
    const QList<QByteArray> lines = fileBytes(path).split('\n');
    // The first five lines are header lines (as the hand-written file in cutFileExitStatus shows),
    // so sample lines start at index 5.
    for (qsizetype i = 5; i < lines.size(); ++i) {
        const QList<QByteArray> cells = lines[i].trimmed().split(',');
        // Channel c's BATT cell is at 2 + 13c, which is cell 2 or cell 15. A line too short for a
        // cell adds nothing to that list; this includes the empty piece after the final newline.
        for (int c = 0; c < 2 && cells.size() > 2 + 13 * c; ++c)
            out[c] << cells[2 + 13 * c].trimmed().toFloat();
    }
    return out;
}

// An auxiliary series of a SNIRF file by its name.
QList<float> snirfAux(const QByteArray &image, const QString &name)
{
    using namespace exportchecks;
    // The HDF5 core driver opens the bytes from memory. The name passed to H5Fopen is only a
    // label, and the 0 backing-store flag means nothing is written to disk. Memory grows in 1 MiB
    // steps.
    H5Id access(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
    H5Pset_fapl_core(access, 1 << 20, 0);
    H5Pset_file_image(access, const_cast<char *>(image.constData()), size_t(image.size()));
    H5Id file(H5Fopen("aux.snirf", H5F_ACC_RDONLY, access), H5Fclose);
    QString text;
    std::vector<hsize_t> dims;
    std::vector<double> values;
    // Scans /nirs/aux1, aux2, and so on until a name cannot be read. The first aux whose name
    // matches and whose data reads is returned, narrowed from double to float.
    for (int k = 1; readText(file, "/nirs/aux" + QByteArray::number(k) + "/name", text); ++k) {
        if (text == name &&
            readNumbers(file, "/nirs/aux" + QByteArray::number(k) + "/dataTimeSeries", dims,
                        values))
            return QList<float>(values.begin(), values.end());
    }
    // No aux carries that name. The empty list then fails the caller's size check.
    return {};
}

} // namespace

// Qt Test fixture: each private slot is a test, and each slot ending in _data supplies the rows
// for the test of the same name without that suffix.
class TestExport : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Files live under m_dir, a temporary directory removed with the test object. Tests sharing a
    // name overwrite each other's file.
    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void unmeasuredRuns_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<QList<int>>("times");
        QTest::addColumn<QList<float>>("values");
        QTest::addColumn<QList<uint16_t>>("status");
        QTest::addColumn<QString>("runs");
        // Status bits placed on individual samples. Runs report sample indices counted from 0.
        constexpr uint16_t R = STATUS_REPEATED, B = STATUS_BLANK, E = STATUS_FILE_ERROR;
        QTest::newRow("all measured") << 1000 << QList<int>{0, 1000, 2000} << QList<float>{1, 2, 3}
                                      << QList<uint16_t>{0, 0, 0} << "";
        // At 1 s, samples 1 and 2 repeat sample 0's value at consecutive seconds, so they form a
        // filled run; sample 3's new value ends it.
        QTest::newRow("two seconds filled in at 1 s")
            << 1000 << QList<int>{0, 1000, 2000, 3000} << QList<float>{1, 1, 1, 4}
            << QList<uint16_t>{0, 0, 0, 0} << "BAD_filled@1x2";
        // Sample 1 copies sample 0's value along with its E bit, and is still reported as a
        // one-sample filled run at index 1.
        QTest::newRow("copies keep the status")
            << 1000 << QList<int>{0, 1000, 2000} << QList<float>{1, 1, 5}
            << QList<uint16_t>{E, E, 0} << "BAD_filled@1x1";
        // Ten lines share each TIME at 100 ms: equal values within a second are measured.
        QTest::newRow("equal lines within a second")
            << 100 << QList<int>{0, 0, 0, 1000} << QList<float>{1, 1, 1, 1}
            << QList<uint16_t>{0, 0, 0, 0} << "";
        // The same values as the previous row, but each at a distinct TIME 100 ms apart. Here
        // samples 1 and 2 are reported as filled.
        QTest::newRow("filled-in tenths")
            << 100 << QList<int>{0, 100, 200, 300} << QList<float>{1, 1, 1, 2}
            << QList<uint16_t>{0, 0, 0, 0} << "BAD_filled@1x2";
        // Sample 2 carries R and the same time as sample 1, giving a one-sample repeated run at
        // index 2.
        QTest::newRow("repeat keeps the time")
            << 1000 << QList<int>{0, 1000, 1000, 2000} << QList<float>{1, 2, 2, 3}
            << QList<uint16_t>{0, 0, R, 0} << "BAD_repeated@2x1";
        // The repeat does not advance the expected time; the fill after it copies its flag.
        QTest::newRow("filled in after a repeat")
            << 1000 << QList<int>{0, 0, 1000, 2000} << QList<float>{1, 1, 1, 3}
            << QList<uint16_t>{0, R, R, 0} << "BAD_repeated@1x1 BAD_filled@2x1";
        // B on samples 1 and 2 gives one blank run of two, not a filled run, even though their
        // values are equal.
        QTest::newRow("blank from the sensor")
            << 1000 << QList<int>{0, 1000, 2000} << QList<float>{1, 0, 0}
            << QList<uint16_t>{0, B, B} << "BAD_blank@1x2";
        // Even a change of 0.0001 counts the second sample as measured.
        QTest::newRow("value changed: measured")
            << 1000 << QList<int>{0, 1000} << QList<float>{1, 1.0001f} << QList<uint16_t>{0, 0}
            << "";
    }
    void unmeasuredRuns()
    {
        QFETCH(int, rate);
        QFETCH(QList<int>, times);
        QFETCH(QList<float>, values);
        QFETCH(QList<uint16_t>, status);
        QFETCH(QString, runs);
        fillSlot(rate, times, values, status);
        // The scope operator picks the free function, not this test slot of the same name. Runs
        // are then compared as text.
        QCOMPARE(runsText(::unmeasuredRuns(recordingOfSlot(0), 0)), runs);
    }

    // Against the reader itself: every sample it added for a skipped second is found, and no
    // other, on a generated file with gaps and unreadable lines.
    void unmeasuredRunsOfTheReader()
    {
        GenOptions o;
        // 5000 samples with three gaps and three unreadable lines. The fixed seed makes the file
        // the same on every run.
        o.samples = 5000;
        o.gaps = 3;
        o.badLines = 3;
        o.seed = 11;
        QVERIFY(readGenerated(o, path(QStringLiteral("gaps.csv"))));
        const QByteArray text = fileBytes(path(QStringLiteral("gaps.csv")));
        // The newline count minus the five header lines is the number of sample lines in the file.
        // Every sample beyond that count was added by the reader.
        const int lines = int(text.count('\n')) - 5;
        int filled = 0, repeated = 0;
        for (const SampleRun &r : ::unmeasuredRuns(recordingOfSlot(0), 0))
            (r.kind == Kind::Filled ? filled : repeated) += r.count;
        // Filled samples must match exactly the samples the reader added. Positivity proves the
        // gaps produced some.
        QCOMPARE(filled, DataInfo[0].Ex_count - lines);
        QVERIFY(filled > 0);
        // Three repeated samples are expected, one for each unreadable line.
        QCOMPARE(repeated, 3);
    }

    void edfRange_data()
    {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<QByteArray>("min");
        QTest::addColumn<QByteArray>("max");
        // -0.0123456789 is rounded outward to fit the 8-character field, giving "-0.01235". 0.05
        // fills its field with zeros.
        QTest::newRow("small") << -0.0123456789 << 0.05 << QByteArray("-0.01235")
                               << QByteArray("0.050000");
        QTest::newRow("tens") << -12.3456789 << 45.6 << QByteArray("-12.3457")
                              << QByteArray("45.60000");
        // A constant series is widened to 4..6, so the range is never empty.
        QTest::newRow("constant") << 5.0 << 5.0 << QByteArray("4.000000") << QByteArray("6.000000");
        QTest::newRow("large") << -1999.5 << 2000.0 << QByteArray("-1999.50")
                               << QByteArray("2000.000");
        // A range that cannot be written (too wide, or not a number) returns ok false. The empty
        // expected fields mark these rows.
        QTest::newRow("too large") << 0.0 << 1e9 << QByteArray() << QByteArray();
        QTest::newRow("not a number") << qQNaN() << 1.0 << QByteArray() << QByteArray();
    }
    void edfRange()
    {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(QByteArray, min);
        QFETCH(QByteArray, max);
        const EdfRange r = ::edfRange(lo, hi);
        // ok is expected exactly when the row gives field text.
        QCOMPARE(r.ok, !min.isEmpty());
        if (!r.ok)
            return;
        QCOMPARE(r.min, min);
        QCOMPARE(r.max, max);
        // Rounding must go outward, so the written range still contains lo and hi.
        QVERIFY(r.min.toDouble() <= lo && r.max.toDouble() >= hi);
    }

    // Every value of every series, the battery included, within one step of the file's range;
    // the last record ends exactly at the last sample.
    void edfValuesWithinOneStep_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("rate");
        // Standard form at 100 ms with 1234 samples, two channels at 1 s, and the short form at 3
        // s. The form is carried as an int and cast back.
        QTest::newRow("standard, 100 ms") << int(FileForm::Standard) << 1234 << 100;
        QTest::newRow("two channels, 1 s") << int(FileForm::TwoChannel) << 300 << 1000;
        QTest::newRow("short, 3 s") << int(FileForm::Short) << 200 << 3000;
    }
    void edfValuesWithinOneStep()
    {
        QFETCH(int, form);
        QFETCH(int, samples);
        QFETCH(int, rate);
        GenOptions o;
        o.form = FileForm(form);
        o.samples = samples;
        o.rate = rate;
        o.events = 4;
        QVERIFY(readGenerated(o, path(QStringLiteral("v.csv"))));
        QList<int> slotList;
        // One slot per open window. recordingOfSlots joins them into one recording whose channels
        // follow the order of the windows.
        for (int w = 0; w < WindowCount; ++w)
            slotList << WinInfo[w].DataNo;
        const ExportRecording rec = recordingOfSlots(slotList);
        const QString out = path(QStringLiteral("v.edf"));
        // writeEdf returns an empty string on success and the reason otherwise.
        QCOMPARE(writeEdf(rec, out), QString());
        const EdfFile e = readEdf(out);
        const QList<SeriesInfo> series = seriesOf(*rec.channels[0].info);
        // One EDF signal per series per channel, plus the annotations signal, which comes last.
        QCOMPARE(e.signalCount, int(series.size() * rec.channels.size()) + 1);
        QCOMPARE(e.labels.last(), QByteArray("EDF Annotations"));
        for (int j = 0; j + 1 < e.signalCount; ++j) {
            // Signals are grouped by channel. With 5 series, j = 7 is channel 1, series 2.
            const int c = j / int(series.size());
            const SeriesInfo &s = series[j % series.size()];
            QVERIFY(e.labels[j].endsWith(s.label));
            // Values of every record are decoded. The count equalling rec.count means the last
            // record ends exactly at the last sample, with no padding.
            QCOMPARE(e.values[j].size(), rec.count);
            // One digital step. A range of -1..1 gives about 3.05e-5.
            const double step = (e.pmax[j] - e.pmin[j]) / 65535.0;
            for (int i = 0; i < rec.count; ++i) {
                const double want = seriesValue(rec.channels[c].samples[i], s.series);
                // Allows half a step plus 0.01% slack for rounding in readEdf's double arithmetic.
                // A miss fails with the label, index, both values and the step.
                if (std::abs(e.values[j][i] - want) > step * 0.5001)
                    QFAIL(qPrintable(QStringLiteral("%1[%2]: %3 for %4, step %5")
                                         .arg(QLatin1String(e.labels[j]))
                                         .arg(i)
                                         .arg(e.values[j][i])
                                         .arg(want)
                                         .arg(step)));
            }
        }
    }

    // A write that fails part-way (the file-size limit standing in for a full disk) leaves the
    // file that was there as it was, and no temporary file beside it.
    void failedWriteLeavesTheOldFile_data()
    {
        QTest::addColumn<QString>("name");
        // Both row names end in a suffix that exportFormatOfPath resolves.
        QTest::newRow("SNIRF") << "full.snirf";
        QTest::newRow("EDF+") << "full.edf";
    }
    void failedWriteLeavesTheOldFile()
    {
        QFETCH(QString, name);
        GenOptions o;
        // 20000 samples make each export far larger than the 100000-byte limit below, as the last
        // check confirms.
        o.samples = 20000;
        QVERIFY(readGenerated(o, path(QStringLiteral("big.csv"))));
        // A directory of its own, so the listing at the end sees only this test's files.
        QTemporaryDir dir;
        const QString target = dir.filePath(name);
        {
            QFile old(target);
            QVERIFY(old.open(QIODevice::WriteOnly));
            // The content the failed write must leave untouched.
            old.write("the old file");
        }
        ExportFormat format;
        QVERIFY(exportFormatOfPath(target, &format));
        // Writing past RLIMIT_FSIZE raises SIGXFSZ, which would end the test process. Ignoring it
        // makes the write fail with an error instead.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit saved{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        rlimit small = saved;
        // Only the soft limit is lowered, so the saved limits can be put back without privileges.
        small.rlim_cur = 100000;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const QString why = writeRecording(recordingOfSlot(0), format, target);
        // Restored before any check, so a failing check cannot leave later tests under the limit.
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &saved), 0);
        QVERIFY2(!why.isEmpty(), "a failed write reported as success");
        QCOMPARE(fileBytes(target), QByteArray("the old file"));
        // Hidden is included so a dot-named temporary beside the target would show up. Only the
        // target may remain.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{name});
        // Without the limit the same export replaces the file.
        QCOMPARE(writeRecording(recordingOfSlot(0), format, target), QString());
        // The same export succeeds once unlimited, which proves the limit was what made it fail.
        QVERIFY(fileBytes(target).size() > 100000);
    }

    // A file of exactly a slot's samples exports silently; one sample more is exported cut,
    // with exit status 3 and a message saying so.
    void cutFileExitStatus_data()
    {
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("message");
        // Exactly full: nothing is appended, the exit status is 0 and stderr stays empty.
        QTest::newRow("exactly full") << QByteArray() << 0 << QByteArray();
        // One more line in the same second pushes the count past the slot, so the export is cut
        // and exits 3.
        QTest::newRow("one sample more") << QByteArray("9:59:59,21,3.9,,,1,1,1,50,0,0,0,0,0,0\r\n")
                                         << 3 << QByteArray("has the first 720000 only");
    }
    void cutFileExitStatus()
    {
        QFETCH(QByteArray, after);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, message);
        // At 50 ms the line at 35999 s is sample 719980 (the samples between filled in), and
        // 19 more lines of that second fill the slot.
        QByteArray bytes = "S/N,Vm731-A1,RATE,50,TH,1,RANGE,4,500\r\nSTART 2024/05/01 00:00:00\r\n"
                           "END 2024/05/01 10:00:00\r\n,,CH1\r\nTIME,SEQ,B,E,R,1,2,3,4\r\n"
                           "0:0:0,0,3.9,,,1,1,1,50,0,0,0,0,0,0\r\n";
        for (int i = 1; i <= 20; ++i)
            bytes += "9:59:59," + QByteArray::number(i) + ",3.9,,,1,1,1,50,0,0,0,0,0,0\r\n";
        const QString csv = path(QStringLiteral("cut.csv"));
        QFile f(csv);
        // The header and sample lines plus the optional extra line are written in one go.
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes + after) > 0);
        f.close();
        const ToolRun r =
            runTool({"export", "--format", "edf", csv, path(QStringLiteral("cut.edf"))});
        // stderr is shown if the exit status differs.
        QVERIFY2(r.exitCode == exitCode, r.err.constData());
        if (message.isEmpty())
            QCOMPARE(r.err, QByteArray());
        else
            QVERIFY2(r.err.contains(message), r.err.constData());
        // Either way, the first EDF signal holds SAMPLE_MAX values. value(0) gives an empty list
        // if the file was never written.
        QCOMPARE(readEdf(path(QStringLiteral("cut.edf"))).values.value(0).size(), SAMPLE_MAX);
    }

    // Every export carries the file's own values: the battery of its BATT cells, each sensor's
    // name, fat thickness and marks, as the project's checks read the files back.
    void exportsCarryTheFileValues_data()
    {
        QTest::addColumn<int>("form");
        QTest::addColumn<QString>("format");
        // Three file forms for each of two formats: six rows.
        for (const char *format : {"snirf", "edf"}) {
            QTest::addRow("standard, %s", format) << int(FileForm::Standard) << format;
            QTest::addRow("two channels, %s", format) << int(FileForm::TwoChannel) << format;
            QTest::addRow("short form, %s", format) << int(FileForm::Short) << format;
        }
    }
    void exportsCarryTheFileValues()
    {
        QFETCH(int, form);
        QFETCH(QString, format);
        GenOptions o;
        o.form = FileForm(form);
        // 700 samples at 200 ms with five marks, and fat2 set to 6.5.
        o.samples = 700;
        o.rate = 200;
        o.events = 5;
        o.fat2 = 6.5;
        const QString csv = path(QStringLiteral("values.csv"));
        QVERIFY(readGenerated(o, csv));
        QList<int> slotList;
        for (int w = 0; w < WindowCount; ++w)
            slotList << WinInfo[w].DataNo;
        const ExportRecording rec = recordingOfSlots(slotList);
        // The two-channel form opens two windows and every other form opens one, so the recording
        // has that many channels.
        QCOMPARE(rec.channels.size(), o.form == FileForm::TwoChannel ? 2 : 1);
        const QString out = path(QStringLiteral("values.") + format);
        ExportFormat f;
        QVERIFY(exportFormatNamed(format, &f));
        QCOMPARE(writeRecording(rec, f, out), QString());
        const QByteArray bytes = fileBytes(out);
        // The project's checks read the whole file back against rec. A non-empty result names what
        // differs.
        const QString wrong = f == ExportFormat::Snirf ? exportchecks::checkSnirf(bytes, rec)
                                                       : exportchecks::checkEdf(bytes, rec);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));

        const QList<QList<float>> cells = batteryCells(csv);
        for (int c = 0; c < rec.channels.size(); ++c) {
            // The battery series is "Batt", prefixed with "CH1 " or "CH2 " only when there are two
            // channels.
            const QString label =
                (rec.channels.size() > 1 ? QStringLiteral("CH%1 ").arg(c + 1) : QString()) +
                QStringLiteral("Batt");
            QList<float> exported;
            if (f == ExportFormat::Snirf) {
                exported = snirfAux(bytes, label);
            } else {
                const EdfFile e = readEdf(out);
                // indexOf gives -1 when no signal has the label, and value(-1) gives an empty
                // list. A missing label therefore fails the size check instead of crashing.
                const QList<double> v = e.values.value(int(e.labels.indexOf(label.toLatin1())));
                for (double x : v)
                    exported << float(std::round(x * 10) / 10); // within a step of 0.1 V
            }
            QCOMPARE(exported.size(), rec.count);
            QCOMPARE(cells[c].size(), rec.count);
            for (int i = 0; i < rec.count; ++i)
                QVERIFY2(exported[i] == cells[c][i] && cells[c][i] > 3.0f,
                         qPrintable(QStringLiteral("%1[%2]: %3, the file %4")
                                        .arg(label)
                                        .arg(i)
                                        .arg(exported[i])
                                        .arg(cells[c][i])));
        }
    }

    // A value EDF+ cannot carry (not a number, an infinity) refuses the export with the
    // series named, and leaves no file.
    void edfRefusesValuesItCannotCarry_data()
    {
        QTest::addColumn<float>("value");
        QTest::newRow("NaN") << std::numeric_limits<float>::quiet_NaN();
        QTest::newRow("infinity") << std::numeric_limits<float>::infinity();
    }
    void edfRefusesValuesItCannotCarry()
    {
        QFETCH(float, value);
        // The value EDF cannot carry sits at sample 1 of three, in Nirs[0].
        fillSlot(1000, {0, 1000, 2000}, {1, value, 3}, {0, 0, 0});
        // Vm731 is set because only those recordings are exported (see viewerRefusesVm732).
        DataInfo[0].DeviceType = DEVICE_VM731;
        const QString out = path(QStringLiteral("nan.edf"));
        // Any file from an earlier row is removed, so the existence check tests this row alone.
        QFile::remove(out);
        // The whole export is refused with the series named. The value is neither clamped nor
        // skipped.
        QCOMPARE(writeEdf(recordingOfSlot(0), out),
                 QStringLiteral("The series OXHb cannot be written to EDF (value out of range)."));
        QVERIFY(!QFile::exists(out));
    }

    // EDF+ start dates: two-digit years for 1985-2084, "yy" and the recording field's date
    // for any other year.
    void edfStartDateYears_data()
    {
        QTest::addColumn<int>("year");
        QTest::addColumn<QByteArray>("startdate");
        QTest::addColumn<QByteArray>("recording");
        // Years before 1985 or after 2084 write "yy" in the startdate field. The recording field
        // still carries the four-digit year.
        QTest::newRow("1970") << 1970 << QByteArray("07.03.yy") << QByteArray("07-MAR-1970");
        QTest::newRow("1984") << 1984 << QByteArray("07.03.yy") << QByteArray("07-MAR-1984");
        QTest::newRow("1985") << 1985 << QByteArray("07.03.85") << QByteArray("07-MAR-1985");
        QTest::newRow("2024") << 2024 << QByteArray("07.03.24") << QByteArray("07-MAR-2024");
        QTest::newRow("2084") << 2084 << QByteArray("07.03.84") << QByteArray("07-MAR-2084");
        QTest::newRow("2085") << 2085 << QByteArray("07.03.yy") << QByteArray("07-MAR-2085");
    }
    void edfStartDateYears()
    {
        QFETCH(int, year);
        QFETCH(QByteArray, startdate);
        QFETCH(QByteArray, recording);
        fillSlot(1000, {0, 1000, 2000}, {1, 2, 3}, {0, 0, 0});
        DataInfo[0].DeviceType = DEVICE_VM731;
        // Recording starts on 7 March of the row's year at 08:09:10.
        DataInfo[0].Log_start = encodeDateTime({year, 3, 7, 8, 9, 10, 0});
        const QString out = path(QStringLiteral("date.edf"));
        QCOMPARE(writeEdf(recordingOfSlot(0), out), QString());
        const QByteArray b = fileBytes(out);
        // EDF fixed header: startdate dd.mm.yy at 168, starttime hh.mm.ss at 176, and the
        // 80-character recording field at 88, which must begin "Startdate 07-MAR-yyyy ".
        QCOMPARE(b.mid(168, 8), startdate);
        QCOMPARE(b.mid(176, 8), QByteArray("08.09.10"));
        QVERIFY2(b.mid(88, 80).startsWith("Startdate " + recording + ' '),
                 b.mid(88, 80).constData());
    }

    // A Vm732 recording (its sample lines are not read) is refused in the viewer too, before
    // a name is asked for.
    void viewerRefusesVm732()
    {
        GenOptions o;
        o.samples = 50;
        o.device = "Vm732-C00789";
        // The generated file is written straight to disk and then opened like any measurement
        // file.
        QVERIFY(generateFile(o, path(QStringLiteral("vm732.csv"))));
        HeadlessWindow window;
        setStoreWindow(&window);
        ResetStore();
        ScriptedPrompts prompts;
        prompts.openAnswers << path(QStringLiteral("vm732.csv"));
        OpenMeasurementFile(prompts);
        // The file still opens into one window, even though its sample lines are not read.
        QCOMPARE(WindowCount, 1);
        // A save name is queued, so a save dialog, if one were shown, would find an answer.
        prompts.saveAnswers << path(QStringLiteral("vm732.snirf"));
        ExportWindowCommand(0, prompts);
        setStoreWindow(nullptr);
        QCOMPARE(prompts.messages(),
                 QStringList{QStringLiteral("Unable to export the file.\nOnly Vm731 recordings can "
                                            "be exported: the sample lines of this sensor model "
                                            "are not read, so there are no measured values to "
                                            "write.")});
        // The answer is still queued, which shows it was never taken.
        QCOMPARE(prompts.saveAnswers.size(), 1); // no name was asked for
        QVERIFY(!QFile::exists(path(QStringLiteral("vm732.snirf"))));
    }

    // Memory running out during an export is a message and exit status 1, never an abort:
    // keldra-tool under address-space limits from where it barely starts to where the export
    // succeeds.
    void outOfMemoryIsAMessage()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer reserves terabytes of address space: no limit leaves room to run");
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
        QSKIP("AddressSanitizer reserves terabytes of address space: no limit leaves room to run");
#endif
#endif
        GenOptions o;
        // 200000 samples, so the export needs far more memory than the tool needs just to start.
        o.samples = 200000;
        const QString csv = path(QStringLiteral("mem.csv"));
        QVERIFY(generateFile(o, csv));
        const QString out = path(QStringLiteral("mem.snirf"));
        int failed = 0, done = 0;
        // Walks limits from 240 to 640 MB in 16 MB steps (240 MB is 251658240 bytes), stopping
        // after the first limit at which the export succeeds.
        for (int mb = 240; mb <= 640 && done == 0; mb += 16) {
            QProcess::ExitStatus status;
            // A --help run probes each limit. A limit too small for the tool to start at all is
            // skipped, not counted.
            if (runToolLimited({"--help"}, mb, &status).exitCode != 0 ||
                status != QProcess::NormalExit)
                continue; // too little to start at all
            const ToolRun r =
                runToolLimited({"export", "--format", "snirf", csv, out}, mb, &status);
            // Any crash, or any exit status other than 0 or 1, fails the test, reporting the
            // limit, status and stderr.
            QVERIFY2(status == QProcess::NormalExit && (r.exitCode == 0 || r.exitCode == 1),
                     qPrintable(QStringLiteral("%1 MB: exit %2 %3")
                                    .arg(mb)
                                    .arg(r.exitCode)
                                    .arg(QString::fromLocal8Bit(r.err))));
            if (r.exitCode == 1) {
                // A failed export must mention memory and leave no OUT file behind.
                QVERIFY2(r.err.contains("memory"), r.err.constData());
                QVERIFY(!QFile::exists(out));
                ++failed;
            } else {
                ++done;
            }
        }
        // At least one limit must fail with the message and exactly one must succeed. If no export
        // succeeds by 640 MB, the test fails.
        QVERIFY(failed > 0);
        QCOMPARE(done, 1);
    }

    void toolExitStatus_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("message");
        // "@" stands for the row's temporary directory and is replaced in toolExitStatus. t.csv is
        // a generated 600-sample file.
        const QString csv = QStringLiteral("@/t.csv");
        // Usage mistakes exit 2. Unreadable input, unwritable output and refused recordings exit
        // 1. Success exits 0.
        QTest::newRow("no arguments") << QStringList{"export"} << 2 << QByteArray("usage");
        QTest::newRow("unknown format") << QStringList{"export", "--format", "xls", csv, "@/o.xls"}
                                        << 2 << QByteArray("--format");
        QTest::newRow("no OUT") << QStringList{"export", "--format=edf", csv} << 2
                                << QByteArray("FILE and OUT");
        QTest::newRow("missing FILE")
            << QStringList{"export", "--format", "edf", "@/none.csv", "@/o.edf"} << 1
            << QByteArray("cannot read @/none.csv: no such file");
        QTest::newRow("FILE a folder")
            << QStringList{"export", "--format", "edf", "@/folder.csv", "@/o.edf"} << 1
            << QByteArray("cannot read @/folder.csv: it is a folder");
        QTest::newRow("FILE a pipe")
            << QStringList{"export", "--format", "snirf", "@/pipe.csv", "@/o.snirf"} << 1
            << QByteArray("cannot read @/pipe.csv: it is a named pipe (FIFO)");
        // /dev/zero is passed as is, since it has no "@" to replace.
        QTest::newRow("FILE a device")
            << QStringList{"export", "--format", "png", "/dev/zero", "@/o.png"} << 1
            << QByteArray("cannot read /dev/zero: it is a device");
        QTest::newRow("Vm732 FILE, SNIRF")
            << QStringList{"export", "--format", "snirf", "@/vm732.csv", "@/o.snirf"} << 1
            << QByteArray("Only Vm731 recordings can be exported");
        QTest::newRow("Vm732 FILE, EDF+")
            << QStringList{"export", "--format", "edf", "@/vm732.csv", "@/o.edf"} << 1
            << QByteArray("Only Vm731 recordings can be exported");
        // The short form exported to SNIRF succeeds but prints a note on stderr. The EDF+ row
        // expects empty stderr.
        QTest::newRow("short form, SNIRF: a note on its readers")
            << QStringList{"export", "--format", "snirf", "@/short.csv", "@/o.snirf"} << 0
            << QByteArray("MNE-Python reads SNIRF files with HbO/HbR blocks only, and every "
                          "EDF+ export (--format edf)");
        QTest::newRow("short form, EDF+")
            << QStringList{"export", "--format", "edf", "@/short.csv", "@/o.edf"} << 0
            << QByteArray();
        QTest::newRow("unreadable FILE")
            << QStringList{"export", "--format", "snirf", "@/bad.csv", "@/o.snirf"} << 1
            << QByteArray("cannot read");
        QTest::newRow("OUT in a missing folder")
            << QStringList{"export", "--format", "snirf", csv, "@/no/o.snirf"} << 1
            << QByteArray("cannot write");
        QTest::newRow("picture in a missing folder")
            << QStringList{"export", "--format", "png", csv, "@/no/o.png"} << 1
            << QByteArray("cannot write");
        QTest::newRow("SNIRF") << QStringList{"export", "--format", "snirf", csv, "@/o.snirf"} << 0
                               << QByteArray();
        // "EDF" in capitals must be accepted as well, since this row expects success.
        QTest::newRow("EDF+") << QStringList{"export", "--format", "EDF", csv, "@/o.edf"} << 0
                              << QByteArray();
        QTest::newRow("PNG") << QStringList{"export", "--format", "png", csv, "@/o.png"} << 0
                             << QByteArray();
        QTest::newRow("SVG") << QStringList{"export", "--format", "svg", csv, "@/o.svg"} << 0
                             << QByteArray();
        QTest::newRow("PDF") << QStringList{"export", "--format", "pdf", csv, "@/o.pdf"} << 0
                             << QByteArray();
    }
    void toolExitStatus()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, message);
        // A fresh directory per row, with every fixture rebuilt each time.
        QTemporaryDir dir;
        GenOptions o;
        o.samples = 600;
        QSaveFile csv(dir.filePath(QStringLiteral("t.csv")));
        QVERIFY(csv.open(QIODevice::WriteOnly) && generateFile(o, csv) && csv.commit());
        QFile bad(dir.filePath(QStringLiteral("bad.csv")));
        // A one-line file that is not a measurement, for the "unreadable FILE" row.
        QVERIFY(bad.open(QIODevice::WriteOnly) && bad.write("not a measurement\r\n") > 0);
        bad.close();
        GenOptions vm732 = o;
        vm732.device = "Vm732-C00789";
        QVERIFY(generateFile(vm732, dir.filePath(QStringLiteral("vm732.csv"))));
        GenOptions shortForm = o;
        shortForm.form = FileForm::Short;
        QVERIFY(generateFile(shortForm, dir.filePath(QStringLiteral("short.csv"))));
        // folder.csv is a directory and pipe.csv a FIFO. Both names end in .csv, so only the kind
        // of file differs from t.csv.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.csv")));
        QCOMPARE(mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.csv"))), 0600), 0);
        // Both the arguments and the expected message get the real directory. The message goes
        // through encodeName so it matches stderr's bytes.
        for (QString &a : args)
            a.replace(QLatin1String("@"), dir.path());
        message.replace("@", QFile::encodeName(dir.path()));
        const ToolRun r = runTool(args);
        QVERIFY2(r.exitCode == exitCode, r.err.constData());
        // An empty expected message is contained in any stderr, so this check only bites for rows
        // with text.
        QVERIFY2(r.err.contains(message), r.err.constData());
        if (exitCode == 0) {
            if (message.isEmpty())
                QCOMPARE(r.err, QByteArray()); // nothing on stderr on success
            const QByteArray out = fileBytes(args.last());
            // The leading bytes of each format's files, chosen by OUT's suffix. An EDF header
            // starts with version "0" padded to 8 characters. Every other suffix here is SNIRF, an
            // HDF5 file.
            const QByteArray magic = args.last().endsWith(QLatin1String(".png"))   ? "\x89PNG"
                                     : args.last().endsWith(QLatin1String(".svg")) ? "<?xml"
                                     : args.last().endsWith(QLatin1String(".pdf")) ? "%PDF"
                                     : args.last().endsWith(QLatin1String(".edf")) ? "0       "
                                                                                   : "\x89HDF";
            QVERIFY(out.startsWith(magic));
        } else if (args.size() == 5) {
            QVERIFY(!QFile::exists(args.last()));
        }
    }

    void toolRefusesTarget_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("out"); // FILE is @/t.csv
        QTest::newRow("OUT is FILE") << "edf"
                                     << "@/t.csv";
        // sub/.. resolves back to t.csv, so the tool must compare resolved paths, not the text.
        QTest::newRow("OUT is FILE by another path") << "snirf"
                                                     << "@/sub/../t.csv";
        QTest::newRow("OUT links to FILE") << "snirf"
                                           << "@/link.snirf";
        QTest::newRow("OUT is a hard link to FILE") << "edf"
                                                    << "@/hard.edf";
        QTest::newRow("picture over FILE") << "png"
                                           << "@/t.csv";
    }
    // Exit 1 with the reason, FILE and OUT as they were: no export destroys its own input.
    void toolRefusesTarget()
    {
        QFETCH(QString, format);
        QFETCH(QString, out);
        QTemporaryDir dir;
        const QString csv = dir.filePath(QStringLiteral("t.csv"));
        GenOptions o;
        o.samples = 600;
        QVERIFY(generateFile(o, csv));
        const QByteArray bytes = fileBytes(csv);
        // sub must exist for "@/sub/../t.csv" to resolve.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        QVERIFY(QFile::link(csv, dir.filePath(QStringLiteral("link.snirf"))));
        // A POSIX hard link: hard.edf and t.csv are the same file under two names. link returns 0
        // on success.
        QCOMPARE(::link(QFile::encodeName(csv).constData(),
                        QFile::encodeName(dir.filePath(QStringLiteral("hard.edf"))).constData()),
                 0);
        // Lists every entry, symlinks and special files included, so any entry the tool creates or
        // removes shows in the later comparison.
        const QStringList before =
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        out.replace(QLatin1String("@"), dir.path());
        const ToolRun r = runTool({"export", "--format", format, csv, out});
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("is the file being read"), r.err.constData());
        QCOMPARE(fileBytes(csv), bytes);
        QCOMPARE(
            QDir(dir.path())
                .entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot),
            before);
        // The symlink must still be a symlink, not replaced by a regular file.
        QVERIFY(QFileInfo(dir.filePath(QStringLiteral("link.snirf"))).isSymLink());
    }

    // File > Export on the main window: the picture in each format, a window's recording, a
    // name without a known suffix, the overwrite question, and the window items' state.
    void viewerExport()
    {
        GenOptions o;
        o.samples = 3000;
        const QString csv = path(QStringLiteral("view.csv"));
        QSaveFile out(csv);
        QVERIFY(out.open(QIODevice::WriteOnly) && generateFile(o, out) && out.commit());

        ResetStore();
        ScriptedPrompts prompts;
        // Form1 takes the scripted prompts for both of its prompt parameters. Its ini file sits in
        // the temporary directory.
        Form1 form(prompts, prompts, path(QStringLiteral("Keldra_data_viewer.ini")));
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        prompts.openAnswers << csv;
        // O1 opens the queued csv answer through the real menu action.
        form.O1->trigger();
        QCOMPARE(WindowCount, 1);

        QMenu *exportMenu = form.findChild<QMenu *>(QStringLiteral("E1"));
        QVERIFY(exportMenu);
        // Emitting aboutToShow runs the menu's update of its items without opening it. E3 is
        // enabled for a window with a recording; E4 is not.
        emit exportMenu->aboutToShow();
        QVERIFY(form.E3->isEnabled());
        QVERIFY(!form.E4->isEnabled());

        // The client area is the window minus the menu bar.
        const QSize client(form.width(), form.height() - form.menuBar()->height());
        prompts.saveAnswers << path(QStringLiteral("p.png")) << path(QStringLiteral("p.svg"))
                            << path(QStringLiteral("p.pdf"));
        // Each E2 trigger takes the next save answer: png, then svg, then pdf.
        for (int i = 0; i < 3; ++i)
            form.E2->trigger();
        QCOMPARE(prompts.messages(), QStringList());
        // The last save dialog offered the three picture suffixes.
        QCOMPARE(prompts.dialogs.last().filterPattern, QStringLiteral("*.png *.svg *.pdf"));
        const QImage png(path(QStringLiteral("p.png")));
        // The PNG is written at twice the client size, so an 800×560 client gives 1600×1120.
        QCOMPARE(png.size(), client * 2);
        const QByteArray svg = fileBytes(path(QStringLiteral("p.svg")));
        QVERIFY(svg.contains("<polyline") || svg.contains("<path"));
        // Series names appear as SVG text, not converted to drawn outlines.
        QVERIFY(svg.contains("OXHb") || svg.contains("TOHb")); // text stays text
        QVERIFY(fileBytes(path(QStringLiteral("p.pdf"))).startsWith("%PDF"));

        prompts.saveAnswers << path(QStringLiteral("w.snirf")) << path(QStringLiteral("w.txt"));
        // E3 writes w.snirf. E2 then gets w.txt and refuses it with the suffix message, leaving no
        // file.
        form.E3->trigger();
        form.E2->trigger();
        QCOMPARE(prompts.messages(),
                 QStringList{QStringLiteral("Choose a file name ending in .png, .svg or .pdf.")});
        QVERIFY(fileBytes(path(QStringLiteral("w.snirf"))).startsWith("\x89HDF"));
        QVERIFY(!QFile::exists(path(QStringLiteral("w.txt"))));

        // An existing file: No keeps it.
        const QByteArray before = fileBytes(path(QStringLiteral("w.snirf")));
        // shown is cleared so messages() below holds only this export's messages.
        prompts.shown.clear();
        prompts.saveAnswers << path(QStringLiteral("w.snirf"));
        // false answers the overwrite question with No.
        prompts.cautionAnswers << false;
        form.E3->trigger();
        QCOMPARE(prompts.messages(),
                 QStringList{QStringLiteral("Do you want to overwrite the existing file?")});
        QCOMPARE(fileBytes(path(QStringLiteral("w.snirf"))), before);

        // The shown recording's own file, here through links: refused before the question.
        const QByteArray csvBytes = fileBytes(csv);
        // name[5] picks the action: "view.png"[5] is 'p', so E2 (picture); "view.snirf"[5] is 's',
        // so E3.
        for (const char *name : {"view.snirf", "view.png"}) {
            QVERIFY(QFile::link(csv, path(QString::fromLatin1(name))));
            prompts.shown.clear();
            prompts.saveAnswers << path(QString::fromLatin1(name));
            // A Yes answer is queued, yet the refusal comes before any question, so exactly one
            // message is shown.
            prompts.cautionAnswers << true;
            (name[5] == 'p' ? form.E2 : form.E3)->trigger();
            QCOMPARE(prompts.messages().size(), 1);
            QVERIFY2(
                prompts.messages()[0].startsWith(QStringLiteral("Unable to export the file.\n")) &&
                    prompts.messages()[0].contains(QStringLiteral("is the file being read")),
                qPrintable(prompts.messages()[0]));
            // The input file and the link must both be untouched.
            QCOMPARE(fileBytes(csv), csvBytes);
            QVERIFY(QFileInfo(path(QString::fromLatin1(name))).isSymLink());
        }

        // Progress rises to the end; the status bar shows the device type again afterwards.
        QList<double> steps;
        prompts.saveAnswers << path(QStringLiteral("w.edf"));
        // Progress fractions are collected through the callback as the window's recording goes to
        // w.edf.
        ExportWindowCommand(0, prompts, [&steps](double f) { steps << f; });
        QVERIFY(!steps.isEmpty());
        // Fractions never go down, and the last one is exactly 1.0.
        QVERIFY(std::is_sorted(steps.begin(), steps.end()));
        QCOMPARE(steps.last(), 1.0);
        prompts.saveAnswers << path(QStringLiteral("w2.edf"));
        // Through the menu, after the export: no temporary status message is left, and the
        // permanent text shows the device type.
        form.E3->trigger();
        QCOMPARE(form.StatusBar1->currentMessage(), QString());
        QCOMPARE(form.statusText(), QStringLiteral("Device Type:Vm731"));

        // A window without a recording asks nothing.
        const qsizetype dialogs = prompts.dialogs.size();
        // E4 has no recording to export, so the dialog count must not change.
        form.E4->trigger();
        QCOMPARE(prompts.dialogs.size(), dialogs);
    }
};

// QTEST_MAIN supplies main, which creates the application object the widgets need and runs every
// TestExport slot.
QTEST_MAIN(TestExport)
#include "test_export.moc"
