// A failing disk under a save: every write, the sync, the close and the rename fail in turn
// (through the preloaded fault library), and a small tmpfs fills up for real. A failed save
// is reported and leaves the old file as it was and nothing else behind; an upload whose file
// is not whole, or does not read back as the recording, never clears the sensor. The target
// of a write: links followed, anything but a regular file and the file being read refused,
// never opened; a write ended by a signal or left by a crash leaves no temporary file.
#include "app/form1.h"
#include "app/inifile.h"
#include "app/measurepanel.h"
#include "common/wholefile.h"
#include "export/exportcommands.h"
#include "files/format.h"
#include "files/reader.h"
#include "files/writer.h"
#include "sim/generator.h"
#include "tests/device/connect/rig.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <csignal>
#include <dlfcn.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using ArmFn = void (*)(const char *, const char *, long, long long, int);
using CallsFn = long (*)(const char *);
// Looked up by name in initTestCase from the symbols already loaded into the process. They stay
// null when the fault library is not preloaded, and every test is then skipped before either is
// called.
ArmFn armFault = nullptr;
CallsFn faultCalls = nullptr;

// The text that the save paths show for a failed step. Tests look for it with contains(), because
// other messages may come with it.
const QString kCannotCreate = QStringLiteral("Unable to create file.");
// Shown when the file is already in place but the folder sync failed. It is compared with
// QCOMPARE, so any change to its wording breaks the tests.
const QString kNotDurable =
    QStringLiteral("The file was saved, but the system could not confirm that it is stored "
                   "safely on disk (Input/output error). The recording is still in the sensor.");
const QString kNotVerified =
    QStringLiteral("The recording was saved but could not be verified. It is still in the sensor.");

// With no op, nothing is made to fail, but all counters go back to zero, so a later faultCalls
// counts from here. The folder is passed in file-name encoding because the library matches it as a
// substring of the raw byte paths given to open and rename.
void arm(const QString &dir, const QString &op = QString(), long nth = 0, qint64 bytes = -1,
         int err = 0)
{
    armFault(QFile::encodeName(dir).constData(), op.toLatin1().constData(), nth, bytes, err);
}

// An empty watched path matches no path, so no new descriptor is watched, and op none makes every
// call pass. Descriptors watched before stay watched until they are closed.
void disarm()
{
    armFault("", "", 0, -1, 0);
}

// A missing or unreadable file gives an empty array. A check that expects no contents therefore
// also passes when the file does not exist.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Writes directly, not through the whole-file path, to lay down old contents. It is true only when
// the open, the full write and the flush all succeed.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

// Lists only files, hidden ones included, so dot-named temporaries left beside a target show up.
// Folders are not listed.
QStringList entries(const QString &dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

// Every name in dir with its kind (l link, p pipe, s socket, d folder, c device, f file).
QStringList kinds(const QString &dir)
{
    // Each entry reads like "out.csv l". lstat is used so that a link is reported as a link and
    // not as what it points to.
    QStringList out;
    for (const QString &name : QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                                                   QDir::NoDotAndDotDot)) {
        struct stat st;
        // An entry that vanished or cannot be stat'ed is left out instead of failing the listing.
        if (::lstat(QFile::encodeName(dir + QLatin1Char('/') + name).constData(), &st) != 0)
            continue;
        // Block devices and anything else not listed fall through to 'f'.
        const char kind = S_ISLNK(st.st_mode)    ? 'l'
                          : S_ISFIFO(st.st_mode) ? 'p'
                          : S_ISSOCK(st.st_mode) ? 's'
                          : S_ISDIR(st.st_mode)  ? 'd'
                          : S_ISCHR(st.st_mode)  ? 'c'
                                                 : 'f';
        out << name + QLatin1Char(' ') + QLatin1Char(kind);
    }
    return out;
}

bool makeSocket(const QString &path)
{
    // The address is zero-filled, and the size check below keeps at least one zero byte after the
    // copied name. sun_path therefore always ends in a terminator.
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (size_t(name.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    // Binding a Unix stream socket creates the socket node at the path. The node stays in the
    // folder after the descriptor is closed, which is all the target tests need.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const bool made =
        fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return made;
}

// A program of the build (beside keldra-tool).
QString program(const QString &name)
{
    // The programs are found in the folder of the file named by KELDRA_TOOL.
    return QFileInfo(qEnvironmentVariable("KELDRA_TOOL")).dir().filePath(name);
}

// An upload of count samples in slot FreeNo, as the decoder leaves it.
void stageRecording(int count)
{
    // The staged slot is whatever SetFreeNo picks after the reset, so FreeNo must be read after
    // this call and not before.
    ResetStore();
    SetFreeNo();
    DATA_INFO_TYPE &info = NewInfo[0];
    ClearInfo(info);
    info.DeviceType = DEVICE_VM731;
    info.NumCH = 1;
    info.Rev2 = true;
    setDeviceName(info, QStringLiteral("Vm731-F00042"));
    info.Log_Rate = 100;
    info.Log_FatThick = 3.5;
    info.Log_Range[0] = 4;
    info.Log_Range[1] = 500;
    info.Log_start = encodeDateTime({2025, 3, 7, 14, 5, 10, 0});
    // Samples are 100 ms apart, so the end is count × 100 ms after the start; for example, 3000
    // samples give 300000 ms.
    info.Log_end = info.Log_start + msToDays(100.0 * count);
    ClearEventList(FreeNo);
    for (int i = 0; i < count; ++i) {
        SAMPLE_TYPE &s = SampleData[FreeNo][i];
        s = SAMPLE_TYPE{};
        s.Time = msToDays(100.0 * i);
        s.Seq = i;
        s.Batt = 3.9f;
        for (int j = 0; j < 3; ++j) {
            // For sample 3, channel 1, this gives 0.01 × 3 + 1 = 1.03, the neighbour value that
            // unusualValuesOpen checks to be unharmed.
            s.Nirs[j] = 0.01f * float(i % 97) + float(j);
            s.Acc[j] = 0.125f * float(j) - 0.5f;
            s.Gyr[j] = 10.5f * float(j);
        }
        s.Nirs[3] = 0.6543f;
    }
    // One event mark halfway through, for example at sample 100 of 200. The mark rows of
    // alteredFileIsNotVerified edit this mark or the ones that test adds.
    AddEvent(FreeNo, count / 2);
    // Ex_count is set last, after the samples and the mark are in place.
    info.Ex_count = count;
}

} // namespace

// init and cleanup run around every test function and every data row. A test that fails halfway
// therefore never leaves a fault armed for the next one.
class TestFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { disarm(); }
    void cleanup() { disarm(); }
    void saveFailsAtEveryStep_data();
    void saveFailsAtEveryStep();
    void folderSyncFailureIsReported();
    void longNameIsOverwritten();
    void savedFileReadsBack();
    void alteredFileIsNotVerified_data();
    void alteredFileIsNotVerified();
    void unusualValuesOpen_data();
    void unusualValuesOpen();
    void uploadKeepsRecordingWhenSaveFails_data();
    void uploadKeepsRecordingWhenSaveFails();
    void uploadKeepsRecordingWhenNotVerified();
    void uploadOfUnusualValuesOpensAndClears();
    void settingsWriteFails_data();
    void settingsWriteFails();
    void generatedFileIsWholeOrNothing();
    void intervalCsvIsWholeOrNothing_data();
    void intervalCsvIsWholeOrNothing();
    void fullTmpfs();
    void targetIsChecked_data();
    void targetIsChecked();
    void abandonedTemporariesRemoved();
    void signalRemovesTemporary_data();
    void signalRemovesTemporary();
    void exportFailureGivesReason_data();
    void exportFailureGivesReason();
};

// RTLD_DEFAULT searches the global scope, where the preloaded library's functions are found.
void TestFaults::initTestCase()
{
    armFault = reinterpret_cast<ArmFn>(dlsym(RTLD_DEFAULT, "kdv_fault_arm"));
    faultCalls = reinterpret_cast<CallsFn>(dlsym(RTLD_DEFAULT, "kdv_fault_calls"));
    if (!armFault || !faultCalls) {
        // If a library is preloaded but these functions are missing, the wrong library was loaded,
        // and the run is failed instead of skipped.
        if (qEnvironmentVariableIsSet("LD_PRELOAD"))
            QFAIL("the fault library is preloaded but its controls are missing");
        QSKIP("run with the fault library preloaded (ctest does): LD_PRELOAD is not set");
    }
}

void TestFaults::saveFailsAtEveryStep_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<bool>("oldFile");
    // Six kinds of failure, each with and without an old file, make twelve rows. "bytes" is no op
    // of the library and is mapped to a write budget below.
    for (const bool old : {false, true}) {
        const char *suffix = old ? " over an old file" : " without an old file";
        for (const char *op : {"open", "write", "bytes", "fdatasync", "close", "rename"})
            QTest::addRow("%s%s", op, suffix) << QString::fromLatin1(op) << old;
    }
}

// Each failure point of a save of a file of several 64 KiB chunks: the chunks one by one, a
// disk filling at byte offsets (in the first chunk, at a chunk's end, in the last 16 KiB, at
// the last byte), and the sync, close and rename.
void TestFaults::saveFailsAtEveryStep()
{
    QFETCH(QString, op);
    QFETCH(bool, oldFile);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out.csv"));
    const QByteArray oldBytes = "S/N,Vm731-OLD,RATE,100\r\nold measurement\r\n";
    stageRecording(3000);

    // A save that succeeds tells how many writes and bytes a whole file takes.
    SaveDialogFileName = target;
    // Armed with no op: nothing fails, but the writes to the folder's files are counted. A clean
    // save thereby gives the number of writes and the size of a whole file.
    arm(dir.path());
    ScriptedPrompts probe;
    QVERIFY(Save(probe));
    const long writes = faultCalls("write");
    const qint64 size = QFileInfo(target).size();
    // The file must take at least four writes; otherwise the per-write cases below would not test
    // a failure in the middle of the file.
    QVERIFY2(writes >= 4, "the test file should span several chunks");
    QVERIFY(QFile::remove(target));

    // A budget of -1 means the nth call fails. A budget of 0 or more with nth 0 means no numbered
    // call fails, because failsNow needs no budget, and only the budget ends the writes.
    QList<QPair<long, qint64>> cases; // (nth call, byte budget)
    if (op == QLatin1String("write")) {
        for (long n = 1; n <= writes; ++n)
            cases.append({n, -1});
    } else if (op == QLatin1String("bytes")) {
        // Budget 0 fails the first write outright. Budget 100 cuts the first write to 100 bytes,
        // and the next write fails. 64 KiB ends the writes exactly at a chunk boundary. size - 1
        // leaves only the last byte unwritten.
        for (const qint64 at :
             {qint64(0), qint64(100), qint64(64 * 1024), size - 16 * 1024 + 7, size - 1})
            cases.append({0, at});
    } else {
        // For the other ops, the first watched call fails, since a save makes one such call.
        cases.append({1, -1});
    }
    for (const auto &[nth, bytes] : cases) {
        const QString what = QStringLiteral("%1 %2/%3").arg(op).arg(nth).arg(bytes);
        // The old file is written again for each case, after the previous disarm, so its writes
        // are not counted.
        if (oldFile)
            QVERIFY(writeFile(target, oldBytes));
        ScriptedPrompts prompts;
        // The yes is queued for the overwrite caution, so the save goes ahead over the old file.
        prompts.cautionAnswers << true;
        arm(dir.path(), op == QLatin1String("bytes") ? QStringLiteral("write") : op, nth, bytes);
        const bool saved = Save(prompts);
        // Disarmed before the checks, because readFile opens the target in the watched folder and
        // must not be counted or failed.
        disarm();
        QVERIFY2(!saved, qPrintable(what));
        QVERIFY2(prompts.messages().contains(kCannotCreate), qPrintable(what));
        if (oldFile) {
            // With an old file, its bytes must be unchanged and it must be the only file, so no
            // temporary is left. Without an old file, the folder must be empty.
            QVERIFY2(readFile(target) == oldBytes, qPrintable(what));
            QCOMPARE(entries(dir.path()), QStringList{"out.csv"});
        } else {
            QVERIFY2(entries(dir.path()).isEmpty(), qPrintable(what));
        }
    }
}

// After the rename the new file is in place, but a folder that could not be synced may lose it
// at a power loss: reported as such, never taken as saved, and an upload keeps its recording
// in the sensor.
void TestFaults::folderSyncFailureIsReported()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out.csv"));
    stageRecording(50);
    SaveDialogFileName = target;
    ScriptedPrompts prompts;
    // The first watched fsync fails. The expected kNotDurable message shows it is taken for the
    // folder's sync after the rename.
    arm(dir.path(), QStringLiteral("fsync"), 1);
    QVERIFY(!Save(prompts));
    disarm();
    // Exactly one message, and the file is in place and reads back, yet Save returns false.
    QCOMPARE(prompts.messages(), QStringList{kNotDurable});
    QCOMPARE(entries(dir.path()), QStringList{"out.csv"});
    QVERIFY(SavedFileMatches(target));

    const QString upload = dir.filePath(QStringLiteral("up.csv"));
    // The same failure on an upload started by clicking Button2. The test waits up to 10 s for the
    // rig to go idle.
    Rig rig;
    SensorModel *sensor = rig.addSensor(QStringLiteral("A00123"), 60);
    QVERIFY(rig.showAndScan());
    rig.prompts.saveAnswers << upload;
    arm(dir.path(), QStringLiteral("fsync"), 1);
    rig.click("Button2");
    QVERIFY(QTest::qWaitFor([&] { return rig.idle(); }, 10000));
    disarm();
    QCOMPARE(rig.prompts.messages(), QStringList{kNotDurable});
    // The recording must not be cleared, neither counted as a clear nor sent as the @CLR command,
    // although the upload file exists.
    QCOMPARE(sensor->clears, 0);
    QVERIFY(!sensor->commands.contains(QStringLiteral("@CLR")));
    QVERIFY(QFileInfo(upload).size() > 0);
}

// A target whose name is as long as a name may be: the temporary name still fits.
void TestFaults::longNameIsOverwritten()
{
    QTemporaryDir dir;
    // 251 characters plus ".csv" make a name of 255 bytes.
    const QString name = QString(251, QLatin1Char('n')) + QStringLiteral(".csv");
    const QString target = dir.filePath(name);
    QVERIFY(writeFile(target, "old"));
    // The temporary name made from that target must still be at most 255 bytes, even for the salt
    // 0xFFFFFFFF.
    QVERIFY(QFileInfo(WholeFile::temporaryName(target, 0xFFFFFFFF)).fileName().toUtf8().size() <=
            255);
    stageRecording(20);
    SaveDialogFileName = target;
    ScriptedPrompts prompts;
    prompts.cautionAnswers << true;
    QVERIFY(Save(prompts));
    QVERIFY(readFile(target).startsWith("S/N,Vm731-F00042,"));
    QVERIFY(SavedFileMatches(target));
    // After the overwrite, only the long name is in the folder, with no temporary beside it.
    QCOMPARE(entries(dir.path()), QStringList{name});
}

// The read-back leaves the staging area and the slot as they were.
void TestFaults::savedFileReadsBack()
{
    QTemporaryDir dir;
    // A full slot, with marks every 300 samples on top of the one from stageRecording. This gives
    // more marks than EVENT_MAX, so the overflow count is exercised.
    stageRecording(SAMPLE_MAX);
    for (int i = 0; i < SAMPLE_MAX; i += 300)
        AddEvent(FreeNo, i);
    // The marks and the event list are taken before the save. The info and the last sample are
    // taken after it, so the read-back alone is what the memcmp checks below compare against.
    const QList<int32_t> marks = EventMarks(FreeNo, SAMPLE_MAX);
    const std::vector<int32_t> list(EventList[FreeNo], EventList[FreeNo] + EVENT_MAX);
    SaveDialogFileName = dir.filePath(QStringLiteral("full.csv"));
    ScriptedPrompts prompts;
    QVERIFY(Save(prompts));
    const DATA_INFO_TYPE before = NewInfo[0];
    const SAMPLE_TYPE last = SampleData[FreeNo][SAMPLE_MAX - 1];
    QVERIFY(SavedFileMatches(SaveDialogFileName));
    // memcmp compares raw bytes, padding included, so any write to the staged info during the
    // read-back would show.
    QCOMPARE(std::memcmp(&before, &NewInfo[0], sizeof before), 0);
    QCOMPARE(std::memcmp(&last, &SampleData[FreeNo][SAMPLE_MAX - 1], sizeof last), 0);
    QVERIFY(std::equal(list.begin(), list.end(), EventList[FreeNo]));
    QCOMPARE(EventMarks(FreeNo, SAMPLE_MAX), marks);
    // The slot keeps EVENT_MAX marks in its list and counts the rest as overflow.
    QCOMPARE(EventOverflowCount[FreeNo], int32_t(marks.size()) - EVENT_MAX);
    QVERIFY(prompts.messages().isEmpty());

    // A line beyond the slot's last sample is a sample the file holds and the slot does not.
    const QString longer = dir.filePath(QStringLiteral("longer.csv"));
    QVERIFY(QFile::copy(SaveDialogFileName, longer));
    QFile more(longer);
    // The appended line carries sequence 720000, past the slot's last sample, so the file holds
    // one sample more than the slot.
    QVERIFY(more.open(QIODevice::Append) && more.write(" 0: 0: 0,720000,3.9,,\r\n") > 0);
    more.close();
    QVERIFY(!SavedFileMatches(longer));

    // The viewer's own save of a full upload opens whole, without "Unable to open anymore.":
    // only the marks a graph leaves out are told.
    ResetStore();
    prompts.openAnswers << SaveDialogFileName;
    OpenMeasurementFile(prompts);
    // The only message is about the marks beyond EVENT_MAX that the graph does not show; the file
    // itself opens whole.
    QCOMPARE(prompts.messages().size(), 1);
    QVERIFY2(prompts.messages()[0].startsWith(
                 QStringLiteral("%1 event marks are not shown").arg(marks.size() - EVENT_MAX)),
             qPrintable(prompts.messages()[0]));
    QCOMPARE(DataInfo[0].Ex_count, SAMPLE_MAX);
}

void TestFaults::alteredFileIsNotVerified_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QByteArray>("to");
    QTest::addColumn<int>("samples"); // 3000: every sample but 2500 marked
    // Each row replaces the first occurrence of its text in the saved file, one detail at a time.
    QTest::newRow("name") << QByteArray("Vm731-F00042") << QByteArray("Vm731-F00043") << 200;
    QTest::newRow("thickness") << QByteArray("TH, 3.5") << QByteArray("TH, 3.4") << 200;
    QTest::newRow("start") << QByteArray("START 2025/03/07 14:05:10")
                           << QByteArray("START 2025/03/07 14:05:11") << 200;
    QTest::newRow("value") << QByteArray(" 0.9600, 1.9600") << QByteArray(" 0.9600, 1.9700") << 200;
    QTest::newRow("seq") << QByteArray(" 0: 0: 1,10,") << QByteArray(" 0: 0: 1,11,") << 200;
    QTest::newRow("time") << QByteArray(" 0: 0: 1,10,") << QByteArray(" 0: 0: 2,10,") << 200;
    QTest::newRow("mark lost") << QByteArray(",S1,") << QByteArray(",,") << 200;
    QTest::newRow("mark added") << QByteArray(" 0: 0: 2,20,3.9,,")
                                << QByteArray(" 0: 0: 2,20,3.9,S1,") << 200;
    // This drops the cell that follows 199 in its row, so that row has one cell fewer.
    QTest::newRow("cell lost") << QByteArray("199,3.9") << QByteArray("199") << 200;
    QTest::newRow("battery") << QByteArray(" 0: 0: 2,20,3.9,") << QByteArray(" 0: 0: 2,20,3.8,")
                             << 200;
    QTest::newRow("error flag") << QByteArray(" 0: 0: 2,20,3.9,,,")
                                << QByteArray(" 0: 0: 2,20,3.9,,E,") << 200;
    // This inserts a whole extra line before the line of sample 199.
    QTest::newRow("line added") << QByteArray(" 0: 0:19,199,")
                                << QByteArray(" 0: 0:19,199,3.9,,, 1.0000\r\n 0: 0:19,199,") << 200;
    // Far beyond the 1000 marks a graph shows.
    QTest::newRow("mark 2400 lost")
        << QByteArray(" 0: 4: 0,2400,3.9,S1,") << QByteArray(" 0: 4: 0,2400,3.9,,") << 3000;
    QTest::newRow("mark 2500 added")
        << QByteArray(" 0: 4:10,2500,3.9,,") << QByteArray(" 0: 4:10,2500,3.9,S1,") << 3000;
}

void TestFaults::alteredFileIsNotVerified()
{
    QFETCH(QByteArray, from);
    QFETCH(QByteArray, to);
    QFETCH(int, samples);
    QTemporaryDir dir;
    stageRecording(samples);
    // The loop runs only for more than 200 samples. It skips 2500 so that one sample is left
    // without a mark to add.
    for (int i = 0; samples > 200 && i < samples; ++i) {
        if (i != 2500)
            AddEvent(FreeNo, i);
    }
    SaveDialogFileName = dir.filePath(QStringLiteral("a.csv"));
    ScriptedPrompts prompts;
    QVERIFY(Save(prompts));
    QVERIFY(SavedFileMatches(SaveDialogFileName));
    QByteArray bytes = readFile(SaveDialogFileName);
    const qsizetype at = bytes.indexOf(from);
    // If the text is not found, the first 400 bytes of the file are shown to reveal its actual
    // layout.
    QVERIFY2(at >= 0, bytes.left(400).constData());
    bytes.replace(at, from.size(), to);
    // WriteOnly truncates, so the edited bytes replace the file entirely.
    QVERIFY(writeFile(SaveDialogFileName, bytes));
    QVERIFY(!SavedFileMatches(SaveDialogFileName));
    // A file that does not match leaves the slot's sample count as it was.
    QCOMPARE(NewInfo[0].Ex_count, samples);
}

void TestFaults::unusualValuesOpen_data()
{
    QTest::addColumn<double>("fat");
    QTest::addColumn<float>("value");
    QTest::addColumn<float>("reads");
    const float inf = std::numeric_limits<float>::infinity();
    // NaN, the infinities and 3e38 are expected to read back as 0, while 123456.5 reads back as
    // itself. Every thickness must open within 0 to 11.
    QTest::newRow("NaN") << 3.0 << std::numeric_limits<float>::quiet_NaN() << 0.0f;
    QTest::newRow("Inf") << 3.0 << inf << 0.0f;
    QTest::newRow("-Inf") << 3.0 << -inf << 0.0f;
    QTest::newRow("huge") << 3.0 << 3e38f << 0.0f;
    QTest::newRow("below the limit") << 3.0 << 123456.5f << 123456.5f;
    QTest::newRow("fat 1e30") << 1e30 << 1.0f << 1.0f;
    QTest::newRow("fat NaN") << std::nan("") << 1.0f << 1.0f;
    QTest::newRow("fat -2") << -2.0 << 1.0f << 1.0f;
    QTest::newRow("fat 11.06") << 11.06 << 1.0f << 1.0f;
}

// Values the format cannot carry are written so that the file opens in the viewer, reads back
// as the recording and the upload may clear the sensor.
void TestFaults::unusualValuesOpen()
{
    QFETCH(double, fat);
    QFETCH(float, value);
    QFETCH(float, reads);
    QTemporaryDir dir;
    stageRecording(10);
    NewInfo[0].Log_FatThick = fat;
    // Sample 4 takes the value in every channel and in the battery; its neighbours keep their
    // staged values.
    for (int j = 0; j < 3; ++j) {
        SampleData[FreeNo][4].Nirs[j] = value;
        SampleData[FreeNo][4].Acc[j] = value;
        SampleData[FreeNo][4].Gyr[j] = value;
    }
    SampleData[FreeNo][4].Nirs[3] = value;
    SampleData[FreeNo][4].Batt = value;
    SaveDialogFileName = dir.filePath(QStringLiteral("odd.csv"));
    ScriptedPrompts prompts;
    QVERIFY(Save(prompts));
    QVERIFY(SavedFileMatches(SaveDialogFileName));

    ResetStore();
    prompts.openAnswers << SaveDialogFileName;
    OpenMeasurementFile(prompts);
    // The file must open with no message at all and keep all 10 samples.
    QCOMPARE(prompts.messages(), QStringList{});
    QCOMPARE(DataInfo[0].Ex_count, 10);
    QVERIFY(DataInfo[0].Log_FatThick >= 0 && DataInfo[0].Log_FatThick <= 11);
    QCOMPARE(SampleData[0][4].Nirs[0], reads);
    QCOMPARE(SampleData[0][4].Gyr[2], reads);
    // The neighbouring sample 3 still reads 0.01 × 3 + 1 = 1.03.
    QCOMPARE(SampleData[0][3].Nirs[1], 1.03f);
}

void TestFaults::uploadKeepsRecordingWhenSaveFails_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<bool>("oldFile");
    // Four ops with and without an old file make eight rows. There is no open row here.
    for (const bool old : {false, true}) {
        for (const char *op : {"write", "fdatasync", "close", "rename"})
            QTest::addRow("%s%s", op, old ? " over an old file" : "")
                << QString::fromLatin1(op) << old;
    }
}

void TestFaults::uploadKeepsRecordingWhenSaveFails()
{
    QFETCH(QString, op);
    QFETCH(bool, oldFile);
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("up.csv"));
    if (oldFile)
        QVERIFY(writeFile(target, "old"));
    Rig rig;
    SensorModel *sensor = rig.addSensor(QStringLiteral("A00123"), 120);
    QVERIFY(rig.showAndScan());
    rig.prompts.saveAnswers << target;
    rig.prompts.cautionAnswers << true;
    // The first watched call of the op fails during the upload's save.
    arm(dir.path(), op, 1);
    rig.click("Button2");
    QVERIFY(QTest::qWaitFor([&] { return rig.idle(); }, 10000));
    disarm();
    QVERIFY(rig.prompts.messages().contains(kCannotCreate));
    QCOMPARE(sensor->clears, 0);
    QVERIFY(!sensor->commands.contains(QStringLiteral("@CLR")));
    // With no old file the target must be absent, which readFile gives as empty bytes.
    QCOMPARE(readFile(target), oldFile ? QByteArray("old") : QByteArray());
    QCOMPARE(entries(dir.path()), oldFile ? QStringList{"up.csv"} : QStringList{});
}

// A save reported as done whose file then does not read back: kept in the sensor.
void TestFaults::uploadKeepsRecordingWhenNotVerified()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("up.csv"));
    Rig rig;
    SensorModel *sensor = rig.addSensor(QStringLiteral("A00123"), 30);
    // This replaces the session's save step. It runs the real Save, then cuts 40 bytes off the
    // end, so Save reports success while the file no longer reads back. ReadWrite does not
    // truncate, and only the resize shortens the file.
    rig.form->session().setSaver([](Prompts &p) {
        if (!Save(p))
            return false;
        QFile f(SaveDialogFileName);
        return f.open(QIODevice::ReadWrite) && f.resize(f.size() - 40);
    });
    QVERIFY(rig.showAndScan());
    rig.prompts.saveAnswers << target;
    rig.click("Button2");
    QVERIFY(QTest::qWaitFor([&] { return rig.idle(); }, 10000));
    // Exactly one message, the not-verified one. The sensor is not cleared, but the recording is
    // still shown in a window.
    QCOMPARE(rig.prompts.messages(), QStringList{kNotVerified});
    QCOMPARE(sensor->clears, 0);
    QCOMPARE(WindowCount, 1); // the recording is shown all the same
}

// NaN and infinite values and a thickness of 1e30 from the sensor: the file opens in the
// viewer and reads back, so the sensor is cleared.
void TestFaults::uploadOfUnusualValuesOpensAndClears()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("odd.csv"));
    Rig rig;
    // This sensor's recording is replaced below with 40 generated samples carrying a huge
    // thickness and NaN and infinite values.
    SensorModel *sensor = rig.addSensor(QStringLiteral("A00123"), 0);
    SensorRecording rec = generateRecording(40);
    rec.fatThick = 1e30f;
    rec.samples[3].oxy = std::numeric_limits<float>::quiet_NaN();
    rec.samples[4].deoxy = std::numeric_limits<float>::infinity();
    rec.samples[5].sto2 = -std::numeric_limits<float>::infinity();
    sensor->setRecording(rec);
    QVERIFY(rig.showAndScan());
    rig.prompts.saveAnswers << target;
    rig.click("Button2");
    QVERIFY(QTest::qWaitFor([&] { return rig.idle(); }, 10000));
    QCOMPARE(rig.prompts.messages(), QStringList{});
    // The file opened and read back, so the sensor is cleared exactly once.
    QCOMPARE(sensor->clears, 1);

    ResetStore();
    ScriptedPrompts prompts;
    prompts.openAnswers << target;
    OpenMeasurementFile(prompts);
    QCOMPARE(prompts.messages(), QStringList{});
    QCOMPARE(DataInfo[0].Ex_count, 40);
    // The thickness of 1e30 reads back as 11. Each NaN or infinite value reads back as 0 in its
    // channel, as the checks below show.
    QCOMPARE(DataInfo[0].Log_FatThick, 11.0);
    QCOMPARE(SampleData[0][3].Nirs[0], 0.0f);
    QCOMPARE(SampleData[0][4].Nirs[1], 0.0f);
    QCOMPARE(SampleData[0][4].Nirs[2], 0.0f); // OXHb + DXHb is infinite too
    QCOMPARE(SampleData[0][5].Nirs[3], 0.0f);
}

void TestFaults::settingsWriteFails_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<bool>("batch");
    // Five ops, with and without a batch, make ten rows.
    for (const bool batch : {false, true}) {
        for (const char *op : {"open", "write", "fdatasync", "close", "rename"})
            QTest::addRow("%s%s", op, batch ? " in a batch" : "")
                << QString::fromLatin1(op) << batch;
    }
}

void TestFaults::settingsWriteFails()
{
    QFETCH(QString, op);
    QFETCH(bool, batch);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("viewer.ini"));
    const QByteArray old = "[Form]\r\nTop=10\r\nLeft=20\r\n\r\n[Condition]\r\nRate=3\r\n";
    QVERIFY(writeFile(path, old));
    ScriptedPrompts prompts;
    IniFile ini(path, prompts);
    // The expected message is the path in native separators followed by a fixed suffix, compared
    // exactly.
    const QString error = QDir::toNativeSeparators(path) + QStringLiteral(" に書き込めません");
    // The calls on the temporary file only (named after the file, beside it).
    arm(QStringLiteral("/.viewer.ini.~"), op, 1);
    if (batch) {
        // In a batch, the two writes succeed and only the commit touches the disk, so the commit
        // is what fails.
        IniBatch step(ini);
        QCOMPARE(ini.readInteger(QStringLiteral("Form"), QStringLiteral("Top"), -1), 10);
        QVERIFY(ini.writeInteger(QStringLiteral("Form"), QStringLiteral("Top"), 11));
        QVERIFY(ini.writeInteger(QStringLiteral("Form"), QStringLiteral("Left"), 21));
        QVERIFY(!step.commit());
    } else {
        QCOMPARE(ini.readInteger(QStringLiteral("Form"), QStringLiteral("Top"), -1), 10);
        QVERIFY(!ini.writeInteger(QStringLiteral("Form"), QStringLiteral("Top"), 11));
    }
    // Exactly one call of that kind was made, so a failing step is not retried.
    QCOMPARE(faultCalls(op.toLatin1().constData()), 1L);
    disarm();
    QCOMPARE(prompts.messages(), QStringList{error});
    // The ini keeps its old bytes, and no temporary is left beside it.
    QCOMPARE(readFile(path), old);
    QCOMPARE(entries(dir.path()), QStringList{"viewer.ini"});
}

// keldra-gen's and the screenshots' recordings: a failing last write, sync or rename leaves
// the old file as it was and reports the failure.
void TestFaults::generatedFileIsWholeOrNothing()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("gen.csv"));
    const QByteArray oldBytes = "an older recording\r\n";
    GenOptions options;
    options.samples = 5000;
    // A first unharmed run gives the size of a whole generated file. It must exceed 64 KiB so that
    // the file spans more than one chunk.
    arm(dir.path());
    QVERIFY(generateFile(options, target));
    const qint64 size = QFileInfo(target).size();
    QVERIFY(size > 64 * 1024);
    for (const auto &[op, bytes] :
         {std::pair{"write", size - 1}, std::pair{"fdatasync", -1LL}, std::pair{"rename", -1LL}}) {
        QVERIFY(writeFile(target, oldBytes));
        arm(dir.path(), QString::fromLatin1(op), bytes < 0 ? 1 : 0, bytes);
        const bool written = generateFile(options, target);
        disarm();
        QVERIFY2(!written, op);
        QCOMPARE(readFile(target), oldBytes);
        QCOMPARE(entries(dir.path()), QStringList{"gen.csv"});
    }
}

// A real file system that fills up: a 64 KiB tmpfs holding an older file.
void TestFaults::fullTmpfs()
{
    QTemporaryDir dir;
    const QByteArray mountPoint = QFile::encodeName(dir.path());
    // Mounting needs privileges, so without them the test is skipped and not failed.
    if (::mount("tmpfs", mountPoint.constData(), "tmpfs", 0, "size=64k") != 0)
        QSKIP("cannot mount a tmpfs here (needs root or CAP_SYS_ADMIN): skipped");
    struct Unmount
    {
        QByteArray at;
        // Declared after dir, so it is destroyed first, and the tmpfs is unmounted before
        // QTemporaryDir removes the folder.
        ~Unmount() { ::umount(at.constData()); }
    } unmount{mountPoint};
    const QString target = dir.filePath(QStringLiteral("out.csv"));
    const QByteArray old = "S/N,Vm731-OLD\r\n" + QByteArray(2000, 'o');
    bool ok = writeFile(target, old);
    // Fill what is left.
    QFile filler(dir.filePath(QStringLiteral("filler")));
    // Unbuffered 4 KiB writes continue until one falls short. This leaves less than one block free
    // beside the old file.
    ok = ok && filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    const QByteArray block(4096, 'f');
    while (ok && filler.write(block) == block.size()) {
    }
    filler.close();

    for (const int samples : {100, 3000}) {
        stageRecording(samples);
        SaveDialogFileName = target;
        ScriptedPrompts prompts;
        prompts.cautionAnswers << true;
        const bool saved = Save(prompts);
        // ok is checked here, after the save, so a setup that did not fill the disk fails the test
        // instead of passing it silently.
        QVERIFY(ok);
        QVERIFY(!saved);
        QVERIFY(prompts.messages().contains(kCannotCreate));
        QCOMPARE(readFile(target), old);
        // Both a small and a large recording must fail, keeping the old file and leaving no
        // temporary beside the two files.
        QCOMPARE(entries(dir.path()), (QStringList{"filler", "out.csv"}));
    }
}

void TestFaults::targetIsChecked_data()
{
    using F = WholeFile::Failure;
    // The failure column is the WholeFile::Failure the writer must report. written names the file
    // that takes the data on success and is empty when the target is refused.
    QTest::addColumn<QString>("setup"); // what out.csv is
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("written"); // the file that takes the data
    QTest::newRow("link") << "link" << int(F::None) << "real.csv";
    QTest::newRow("relative link to a link") << "chain" << int(F::None) << "real.csv";
    // A link to a missing file: the data goes to new.csv, and the link stays a link.
    QTest::newRow("dangling link") << "dangling" << int(F::None) << "new.csv";
    QTest::newRow("links in a circle") << "loop" << int(F::Unresolved) << "";
    QTest::newRow("pipe") << "pipe" << int(F::NotRegular) << "";
    QTest::newRow("link to a pipe") << "pipe link" << int(F::NotRegular) << "";
    QTest::newRow("socket") << "socket" << int(F::NotRegular) << "";
    QTest::newRow("folder") << "folder" << int(F::NotRegular) << "";
    QTest::newRow("device") << "device" << int(F::NotRegular) << "";
    QTest::newRow("the file being read") << "source" << int(F::SameAsSource) << "";
    QTest::newRow("link to the file being read") << "source link" << int(F::SameAsSource) << "";
    // A hard link shares the source's inode, so it is refused even though its name differs.
    QTest::newRow("hard link to it") << "source hard link" << int(F::SameAsSource) << "";
}

// Links lead to the file replaced and stay links; a target that is no regular file, or is the
// file being read, is refused before anything is opened or written, by every writer.
void TestFaults::targetIsChecked()
{
    QFETCH(QString, setup);
    QFETCH(int, failure);
    QFETCH(QString, written);
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("src.csv"));
    const QString real = dir.filePath(QStringLiteral("real.csv"));
    QString target = dir.filePath(QStringLiteral("out.csv"));
    const QByteArray t = QFile::encodeName(target);
    QVERIFY(writeFile(source, "the recording"));
    QVERIFY(writeFile(real, "old"));
    if (setup == QLatin1String("link")) {
        QVERIFY(QFile::link(real, target));
    } else if (setup == QLatin1String("chain")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        // Relative link targets resolve from each link's own folder: sub/mid leads back up to
        // real.csv.
        QCOMPARE(::symlink("../real.csv", QFile::encodeName(dir.filePath("sub/mid")).constData()),
                 0);
        QCOMPARE(::symlink("sub/mid", t.constData()), 0);
    } else if (setup == QLatin1String("dangling")) {
        QCOMPARE(::symlink("new.csv", t.constData()), 0);
    } else if (setup == QLatin1String("loop")) {
        QCOMPARE(::symlink("out.csv", QFile::encodeName(dir.filePath("loop")).constData()), 0);
        QCOMPARE(::symlink("loop", t.constData()), 0);
    } else if (setup == QLatin1String("pipe")) {
        QCOMPARE(::mkfifo(t.constData(), 0600), 0);
    } else if (setup == QLatin1String("pipe link")) {
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("pipe")).constData(), 0600), 0);
        QCOMPARE(::symlink("pipe", t.constData()), 0);
    } else if (setup == QLatin1String("socket")) {
        QVERIFY(makeSocket(target));
    } else if (setup == QLatin1String("folder")) {
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("out.csv")));
    } else if (setup == QLatin1String("device")) {
        // A copy of /dev/null where nodes can be made (as root), else /dev/null itself.
        if (::mknod(t.constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
            target = QStringLiteral("/dev/null");
    } else if (setup == QLatin1String("source")) {
        target = source;
    } else if (setup == QLatin1String("source link")) {
        QVERIFY(QFile::link(source, target));
    } else if (setup == QLatin1String("source hard link")) {
        QCOMPARE(::link(QFile::encodeName(source).constData(), t.constData()), 0);
    }
    // Taken after setup to compare against: the folder's entries with their kinds, and the
    // target's own node through lstat.
    QStringList before = kinds(dir.path());
    struct stat targetBefore;
    QCOMPARE(::lstat(QFile::encodeName(target).constData(), &targetBefore), 0);

    const QByteArray data = "new contents\r\n";
    // nth 1000 is never reached, so nothing fails, but every open of a path containing the
    // target's full path is counted. Temporaries named ".out.csv.~…" do not contain "dir/out.csv"
    // and are not counted.
    arm(target, QStringLiteral("open"), 1000); // counts the opens of the target itself
    WholeFile file(target);
    file.setSources({source});
    // The chain stops at the first step that fails, so a refused target is never written or
    // committed.
    const bool ok = file.open() && file.write(data) && file.commit();
    const long opened = faultCalls("open");
    disarm();
    QCOMPARE(int(file.failure()), failure);
    QCOMPARE(ok, failure == int(WholeFile::Failure::None));
    QCOMPARE(readFile(source), QByteArray("the recording"));
    if (ok) {
        QCOMPARE(readFile(dir.filePath(written)), data);
        // On success, the file that took the data is added to the expected listing if it was not
        // there before, as in the dangling case. Both lists are sorted, and they must then be
        // equal.
        if (!before.contains(written + QStringLiteral(" f")))
            before << written + QStringLiteral(" f");
        QStringList after = kinds(dir.path());
        after.sort();
        before.sort();
        QCOMPARE(after, before); // the links are links still, nothing left beside them
        return;
    }
    // A refused target must not have been opened even once.
    QCOMPARE(opened, 0L);
    QCOMPARE(kinds(dir.path()), before);
    struct stat targetAfter;
    QCOMPARE(::lstat(QFile::encodeName(target).constData(), &targetAfter), 0);
    // The same inode and mode show that the node at the target was neither replaced nor touched.
    QCOMPARE(targetAfter.st_ino, targetBefore.st_ino);
    QCOMPARE(targetAfter.st_mode, targetBefore.st_mode);
    QVERIFY(!file.errorString().isEmpty());
    if (failure != int(WholeFile::Failure::NotRegular))
        return;
    // The upload's save says why under its own message.
    stageRecording(10);
    SaveDialogFileName = target;
    ScriptedPrompts prompts;
    prompts.cautionAnswers << true;
    QVERIFY(!Save(prompts));
    // Save must report kCannotCreate, a newline, then the same reason that WholeFile gave for the
    // same target.
    QCOMPARE(prompts.messages().last(), kCannotCreate + QLatin1Char('\n') + file.errorString());
    QVERIFY2(file.errorString().contains(QLatin1String("not a regular file")),
             qPrintable(file.errorString()));
    QCOMPARE(kinds(dir.path()), before);
}

// Temporary files left by a crash beside the target are removed by its next write: only
// regular files of this user's, named exactly as the target's temporary files are, that no
// write in progress holds.
void TestFaults::abandonedTemporariesRemoved()
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("out.csv"));
    // This builds a name in the form the target's temporaries take: a dot, the target's name, ".~"
    // and an eight-character salt.
    auto temp = [&](const char *salt) {
        return dir.filePath(QStringLiteral(".out.csv.~") + QLatin1String(salt));
    };
    QVERIFY(writeFile(target, "old"));
    QVERIFY(writeFile(temp("0123abcd"), "cut short"));
    QVERIFY(writeFile(temp("ffffffff"), ""));
    // Uppercase, seven or nine characters, or a non-hex character: none of these is a name of
    // ours, and all must stay.
    for (const char *salt : {"0123ABCD", "0123abc", "0123abcde", "0123abcg"})
        QVERIFY(writeFile(temp(salt), "not a name of ours"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral(".other.csv.~0123abcd")), "another target's"));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("out.csv.~0123abcd")), "not hidden"));
    // A pipe, a link and a folder carrying valid temporary names must stay, because they are not
    // regular files.
    QCOMPARE(::mkfifo(QFile::encodeName(temp("00000001")).constData(), 0600), 0);
    QVERIFY(QFile::link(target, temp("00000002")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral(".out.csv.~00000003")));
    // Only root can give a file to another user, so this case exists only in root runs.
    if (::geteuid() == 0) { // a file of another user's
        QVERIFY(writeFile(temp("00000004"), "someone else's"));
        QCOMPARE(::chown(QFile::encodeName(temp("00000004")).constData(), 65534, 65534), 0);
    }
    // A write in progress holds its own temporary, and that temporary must survive the next write
    // to the same target.
    WholeFile live(target);
    QVERIFY(live.open());
    QVERIFY(live.write("a write in progress"));
    QStringList expected = kinds(dir.path());

    QVERIFY(writeWholeFile(target, "new"));
    // Only the two regular files with valid names, "cut short" and the empty one, are removed.
    expected.removeAll(QStringLiteral(".out.csv.~0123abcd f"));
    expected.removeAll(QStringLiteral(".out.csv.~ffffffff f"));
    QCOMPARE(kinds(dir.path()), expected);
    QCOMPARE(readFile(target), QByteArray("new"));
    // The live write commits afterwards, with its temporary intact, and replaces the new contents.
    QVERIFY(live.commit());
    QCOMPARE(readFile(target), QByteArray("a write in progress"));
}

void TestFaults::signalRemovesTemporary_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("sig");
    // Three programs times three signals make nine rows. sigabbrev_np gives the signal's name
    // without its "SIG" prefix.
    for (const char *name : {"keldra-tool", "keldra-gen", "keldra-picture"}) {
        for (const int sig : {SIGTERM, SIGINT, SIGHUP})
            QTest::addRow("%s SIG%s", name, sigabbrev_np(sig)) << QString::fromLatin1(name) << sig;
    }
}

// A program killed in the middle of a write (its first write to the temporary file never
// returns) ends as the signal ends it, with the old file as it was and nothing beside it.
// keldra-picture runs the viewer's main window.
void TestFaults::signalRemovesTemporary()
{
    QFETCH(QString, name);
    QFETCH(int, sig);
    QTemporaryDir dir;
    QTemporaryDir work;
    const QString csv = work.filePath(QStringLiteral("rec.csv"));
    GenOptions options;
    options.samples = 3000;
    // The input recording is generated in a separate work folder, so only the output folder is
    // watched in the child and listed below.
    QVERIFY(generateFile(options, csv));
    const QString ready = work.filePath(QStringLiteral("ready"));
    QString out;
    QStringList args;
    if (name == QLatin1String("keldra-tool")) {
        out = dir.filePath(QStringLiteral("out.edf"));
        args = QStringList{"export", "--format", "edf", csv, out};
    } else if (name == QLatin1String("keldra-gen")) {
        out = dir.filePath(QStringLiteral("out.csv"));
        args = QStringList{"--samples", "3000", "-o", out};
    } else {
        out = dir.filePath(QStringLiteral("out.png"));
        args = QStringList{"png", csv, out};
    }
    QVERIFY(writeFile(out, "old"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child's fault library arms itself from these variables when it loads. Its first watched
    // write blocks and creates the ready folder.
    env.insert(QStringLiteral("KDV_FAULT_PATH"), dir.path());
    env.insert(QStringLiteral("KDV_FAULT_OP"), QStringLiteral("block"));
    env.insert(QStringLiteral("KDV_FAULT_NTH"), QStringLiteral("1"));
    env.insert(QStringLiteral("KDV_FAULT_READY"), ready);
    child.setProcessEnvironment(env);
    // As from a terminal, whatever this test inherited: the signals end the program.
    child.setChildProcessModifier([] {
        std::signal(SIGINT, SIG_DFL);
        std::signal(SIGHUP, SIG_DFL);
        std::signal(SIGTERM, SIG_DFL);
    });
    child.start(program(name), args);
    QVERIFY2(child.waitForStarted(), qPrintable(child.errorString()));
    // Waits up to 60 s for the ready folder, or for the child to exit. If it exits, the child's
    // stderr is shown.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(ready) || child.state() == QProcess::NotRunning,
                             60000);
    QVERIFY2(QFileInfo::exists(ready), child.readAllStandardError().constData());
    // The old file and the temporary that the blocked write is filling.
    QCOMPARE(entries(dir.path()).size(), 2); // the old file and the temporary one
    QCOMPARE(::kill(pid_t(child.processId()), sig), 0);
    QVERIFY(child.waitForFinished(60000));
    // CrashExit means the signal ended the process, and it did not exit by itself.
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    // The temporary is gone, and the old file keeps its old contents.
    QCOMPARE(entries(dir.path()), QStringList{QFileInfo(out).fileName()});
    QCOMPARE(readFile(out), QByteArray("old"));
}

void TestFaults::exportFailureGivesReason_data()
{
    QTest::addColumn<bool>("viewer"); // else keldra-tool
    QTest::addColumn<QString>("op");
    QTest::addColumn<int>("err");
    QTest::addColumn<QString>("said");
    QTest::addColumn<bool>("inPlace");
    // Three failures for each of the two front ends. inPlace is true only for the folder sync,
    // where the file is already in place.
    for (const bool viewer : {false, true}) {
        const char *who = viewer ? "viewer" : "keldra-tool";
        QTest::addRow("%s, disk full", who)
            << viewer << "write" << ENOSPC
            << "The file could not be written: No space left on device." << false;
        QTest::addRow("%s, read-only", who)
            << viewer << "open" << EROFS << "The file could not be created: Read-only file system."
            << false;
        QTest::addRow("%s, folder sync", who)
            << viewer << "fsync" << EIO
            << "The file is in place, but the system could not confirm that it is stored "
               "durably: Input/output error."
            << true;
    }
}

// An export that fails gives the system's reason, in the viewer's error box and on
// keldra-tool's stderr (exit 1); a folder that could not be synced is told apart.
void TestFaults::exportFailureGivesReason()
{
    QFETCH(bool, viewer);
    QFETCH(QString, op);
    QFETCH(int, err);
    QFETCH(QString, said);
    QFETCH(bool, inPlace);
    QTemporaryDir dir;
    QTemporaryDir work;
    const QString csv = work.filePath(QStringLiteral("rec.csv"));
    GenOptions options;
    options.samples = 3000;
    QVERIFY(generateFile(options, csv));
    const QString out = dir.filePath(QStringLiteral("out.edf"));
    if (viewer) {
        ResetStore();
        ScriptedPrompts prompts;
        prompts.openAnswers << csv;
        OpenMeasurementFile(prompts);
        QCOMPARE(WindowCount, 1);
        prompts.saveAnswers << out;
        // The viewer runs in this process, so the fault is armed directly, with the given errno.
        arm(dir.path(), op, 1, -1, err);
        ExportWindowCommand(0, prompts);
        disarm();
        // The error box must show exactly the fixed lead line and then the reason.
        QCOMPARE(prompts.messages(),
                 QStringList{QStringLiteral("Unable to export the file.\n") + said});
    } else {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // keldra-tool runs as a child and is armed through its environment. It must exit with 1
        // and print the reason on stderr.
        env.insert(QStringLiteral("KDV_FAULT_PATH"), dir.path());
        env.insert(QStringLiteral("KDV_FAULT_OP"), op);
        env.insert(QStringLiteral("KDV_FAULT_NTH"), QStringLiteral("1"));
        env.insert(QStringLiteral("KDV_FAULT_ERRNO"), QString::number(err));
        child.setProcessEnvironment(env);
        child.start(program(QStringLiteral("keldra-tool")),
                    {"export", "--format", "edf", csv, out});
        QVERIFY(child.waitForFinished(60000));
        QCOMPARE(child.exitCode(), 1);
        const QString stderrText = QString::fromLocal8Bit(child.readAllStandardError());
        QVERIFY2(stderrText.contains(said), qPrintable(stderrText));
    }
    // A failed write or open leaves no file, while a failed folder sync leaves out.edf in place.
    QCOMPARE(entries(dir.path()), inPlace ? QStringList{"out.edf"} : QStringList{});
}

void TestFaults::intervalCsvIsWholeOrNothing_data()
{
    QTest::addColumn<QString>("op");
    // Five ops make five rows.
    for (const char *op : {"open", "write", "fdatasync", "close", "rename"})
        QTest::addRow("%s", op) << QString::fromLatin1(op);
}

// The Measure panel's Save as CSV over an older file: any failing step is reported and leaves
// the old file as it was and nothing beside it.
void TestFaults::intervalCsvIsWholeOrNothing()
{
    QFETCH(QString, op);
    QTemporaryDir input, dir;
    GenOptions options;
    options.samples = 3000;
    options.events = 3;
    const QString recording = input.filePath(QStringLiteral("rec.csv"));
    QVERIFY(generateFile(options, recording));
    ScriptedPrompts prompts;
    // The ini lives in the input folder, so the form's own settings writes are not watched and
    // cannot be counted or failed.
    Form1 form(prompts, prompts, input.filePath(QStringLiteral("viewer.ini")));
    form.show();
    form.openFiles({recording});
    form.M1->trigger();
    // The second tab of the Measure panel is selected before the save.
    form.findChild<QTabWidget *>(QStringLiteral("MeasureTabs"))->setCurrentIndex(1);
    const QString target = dir.filePath(QStringLiteral("intervals.csv"));
    const QByteArray old = "an older table\r\n";
    QVERIFY(writeFile(target, old));
    prompts.saveAnswers = QStringList{target};
    prompts.cautionAnswers << true;
    arm(dir.path(), op, 1);
    form.measurePanel()->saveIntervals();
    // Exactly one call of the op was made, and it was the one that failed.
    QCOMPARE(faultCalls(op.toLatin1().constData()), 1L);
    disarm();
    QVERIFY(prompts.messages().contains(kCannotCreate));
    QCOMPARE(readFile(target), old);
    QCOMPARE(entries(dir.path()), QStringList{"intervals.csv"});
    // Unharmed, the same command writes the table.
    prompts.saveAnswers = QStringList{target};
    prompts.cautionAnswers << true;
    form.measurePanel()->saveIntervals();
    QVERIFY(readFile(target).startsWith("Interval,From sample,To sample,"));
}

QTEST_MAIN(TestFaults)
#include "test_faults.moc"
