// keldra-tool decode, command and encode, run as the operator would.
#include "sim/sensorrecording.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Result of one tool run: the exit status and each stdout line parsed as a JSON object.
struct Run
{
    // Stays -1 when the process times out or does not exit normally, so a comparison with 0, 1 or
    // 2 fails in those cases.
    int exitCode = -1;
    // Lines are kept in output order. A line that is not a JSON object still adds an empty object,
    // so positions counted from the end stay aligned.
    QList<QJsonObject> lines;
};

// Starts the program named by KELDRA_TOOL with args and waits up to 60 s. An empty env keeps the
// inherited environment. On timeout it returns r without reading any output, so exitCode stays -1
// and lines stays empty.
Run tool(const QStringList &args, const QProcessEnvironment &env = {})
{
    QProcess p;
    if (!env.isEmpty())
        p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("KELDRA_TOOL"), args);
    Run r;
    if (!p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    // Splitting on '\n' leaves an empty piece after the final newline, and the isEmpty check drops
    // it along with any blank line.
    for (const QByteArray &l : p.readAllStandardOutput().split('\n')) {
        if (!l.isEmpty())
            r.lines << QJsonDocument::fromJson(l).object();
    }
    return r;
}

// Removes the spaces from the hex text before decoding, so "02 47 43 03" yields four raw bytes.
QByteArray hex(const char *text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// True only if the file opens and every byte is written; callers wrap it in QVERIFY, so a short
// write fails the test.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Returns an empty array when the file cannot be opened, so a missing file reads the same as an
// empty one.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Collects the value of key, in output order, from every line that has that key. toString turns a
// non-string value into an empty string, so such a line still adds an entry.
QStringList values(const Run &r, const char *key)
{
    QStringList out;
    for (const QJsonObject &o : r.lines) {
        if (o.contains(QLatin1String(key)))
            out << o.value(QLatin1String(key)).toString();
    }
    return out;
}

// The values of key in the lines that hold it, as JSON text.
QStringList texts(const Run &r, const char *key)
{
    QStringList out;
    for (const QJsonObject &o : r.lines) {
        // Wraps the value in a one-key object and prints it compactly, so {"verified":false} is
        // told apart from a string "false" or from a missing key.
        if (o.contains(QLatin1String(key)))
            out << QString::fromUtf8(
                QJsonDocument(QJsonObject{{key, o.value(key)}}).toJson(QJsonDocument::Compact));
    }
    return out;
}

// The worked example's header announcing three records and its data frame three times.
QByteArray exampleStream()
{
    QByteArray s;
    appendFrame(s, hex("00 12 34 00 01 40 40 00 00 00 00 00 00 00 00 00 03 00 01 00 04 00 24 02 "
                       "29 00 23 59 59"));
    // The records are appended raw, three identical copies, while only the header goes through
    // appendFrame.
    for (int i = 0; i < 3; ++i)
        s += hex("7B 01 03 7C 5D 80 40 3F 80 00 00 3E 80 00 00 3F 40 00 00 40 00 C0 00 7F FF "
                 "00 00 80 00 7F FF 7D");
    return s;
}

} // namespace

class TestDeviceTool : public QObject
{
    Q_OBJECT
private slots:
    // Stops the run at once when KELDRA_TOOL is unset, instead of each test starting a program
    // with an empty name.
    void initTestCase() { QVERIFY(!qEnvironmentVariable("KELDRA_TOOL").isEmpty()); }
    void command_data();
    void command();
    void commandRefusesBadArguments_data();
    void commandRefusesBadArguments();
    void decodeWholeUpload();
    void decodeEmptyRecording();
    void decodeFailedSave();
    void encodeDecodeRoundTrip();
    void decodeSaysWhetherTheSaveReadsBack_data();
    void decodeSaysWhetherTheSaveReadsBack();
};

// Each row pairs the arguments with the exact hex text the tool must print under "bytes".
void TestDeviceTool::command_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("bytes");
    // A fixed time makes the printed bytes the same on every run.
    const QString at = QStringLiteral("2025-03-07 14:05:09.600");
    QTest::newRow("upload") << QStringList{"upload", "--at", at}
                            << "02 52 53 2C 32 35 30 33 30 37 31 34 30 35 31 30 03 02 47 53 34 03";
    QTest::newRow("set") << QStringList{"set",     "--at",      at,      "--rate", "5",
                                        "--thick", "110",       "--acc", "3",      "--gyro",
                                        "4",       "--autooff", "3"}
                         << "02 52 53 2C 32 35 30 33 30 37 31 34 30 35 31 30 03 02 53 53 35 2C 31 "
                            "31 30 2C 33 34 2C 30 30 30 2C 36 30 03";
    // This row gives --at as a single "--at=value" word and leaves out every condition option. Its
    // leading bytes must match the rows above, and the bytes after them are whatever the tool uses
    // when no options are given.
    QTest::newRow("set defaults") << QStringList{"set", "--at=2025-03-07 14:05:09.600"}
                                  << "02 52 53 2C 32 35 30 33 30 37 31 34 30 35 31 30 03 02 53 53 "
                                     "30 2C 30 33 30 2C 30 30 2C 30 30 30 2C 30 30 03";
    // cancel and clear take no --at, and their expected bytes lack the prefix that the timed rows
    // share.
    QTest::newRow("cancel") << QStringList{"cancel"} << "02 47 43 03";
    QTest::newRow("clear") << QStringList{"clear"} << "02 40 43 4C 52 03";
}

void TestDeviceTool::command()
{
    QFETCH(QStringList, args);
    QFETCH(QString, bytes);
    // Passes when the tool exits with 0 and exactly one line carries "bytes" with the row's text.
    // Lines without that key are ignored by values.
    const Run r = tool(QStringList{"command"} + args);
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(values(r, "bytes"), QStringList{bytes});
}

void TestDeviceTool::commandRefusesBadArguments_data()
{
    QTest::addColumn<QStringList>("args");
    // Each row must be refused: a missing or unknown kind, values the tool does not accept, a
    // condition option given to upload, and an unparsable date.
    QTest::newRow("no kind") << QStringList{};
    QTest::newRow("unknown kind") << QStringList{"reset"};
    QTest::newRow("thickness out of range") << QStringList{"set", "--thick", "111"};
    QTest::newRow("rate out of table") << QStringList{"set", "--rate", "6"};
    QTest::newRow("conditions on upload") << QStringList{"upload", "--acc", "1"};
    QTest::newRow("bad date") << QStringList{"upload", "--at", "yesterday"};
}

void TestDeviceTool::commandRefusesBadArguments()
{
    QFETCH(QStringList, args);
    const Run r = tool(QStringList{"command"} + args);
    // Refusal means status 2 and nothing at all on stdout.
    QCOMPARE(r.exitCode, 2);
    QVERIFY(r.lines.isEmpty());
}

void TestDeviceTool::decodeWholeUpload()
{
    QTemporaryDir dir;
    const QString stream = dir.filePath(QStringLiteral("s.bin"));
    const QString out = dir.filePath(QStringLiteral("out.csv"));
    QVERIFY(writeFile(stream, exampleStream()));
    // out already exists, so the tool must ask about overwriting. The question is expected once as
    // a message, and the save still happens.
    QVERIFY(writeFile(out, "old"));
    const Run r = tool({"decode", "--name", "Vm731-A7", stream, out});
    QCOMPARE(r.exitCode, 0);
    // The first progress line is empty, then one line per record. The percentage is truncated: 1/3
    // gives 33 and 2/3 gives 66.
    QCOMPARE(values(r, "progress"), (QStringList{"", "0/3  0% Received.", "1/3  33% Received.",
                                                 "2/3  66% Received.", "3/3  100% Received."}));
    QCOMPARE(values(r, "message"), QStringList{"Do you want to overwrite the existing file?"});
    QCOMPARE(values(r, "saved"), QStringList{out});
    const QByteArray file = readFile(out);
    QVERIFY(file.startsWith("S/N,Vm731-A7,RATE,100,TH, 3.0,RANGE,4,2000\r\n"));
    QVERIFY(r.lines.size() >= 4);
    // Lines are counted from the end. The fifth-last holds the entered header, the fourth-last is
    // the first record, and the last carries the counts.
    const QJsonObject entered = r.lines[r.lines.size() - 5].value("entered").toObject();
    QCOMPARE(entered.value("Ex_count").toInt(), 3);
    QCOMPARE(entered.value("Log_start").toString(), QStringLiteral("2024-02-29 23:59:59.000"));
    const QJsonObject first = r.lines[r.lines.size() - 4];
    // 893 * 0.00352 is 3.14336. Comparing both sides as float ignores digits beyond float
    // precision.
    QCOMPARE(float(first.value("Batt").toDouble()), float(893 * 0.00352));
    QCOMPARE(first.value("Status").toInt(), 0x40);
    const QJsonObject last = r.lines.last();
    QCOMPARE(last.value("Log_Count").toInt(), 3);
    QCOMPARE(last.value("Get_Count").toInt(), 3);
}

void TestDeviceTool::decodeEmptyRecording()
{
    QTemporaryDir dir;
    const QString stream = dir.filePath(QStringLiteral("s.bin"));
    // A default-constructed recording is expected to give the "No data recorded." message, only
    // the empty progress line, no saved line, no output file, and a Log_Count of 0.
    SensorRecording empty;
    QVERIFY(writeFile(stream, encodeStream(empty)));
    const Run r = tool({"decode", "--name", "Vm731-A7", stream, dir.filePath("out.csv")});
    QCOMPARE(r.exitCode, 0);
    QCOMPARE(values(r, "message"), QStringList{"No data recorded."});
    QCOMPARE(values(r, "progress"), QStringList{""});
    QVERIFY(values(r, "saved").isEmpty());
    QVERIFY(!QFile::exists(dir.filePath("out.csv")));
    QCOMPARE(r.lines.last().value("Log_Count").toInt(), 0);
}

// A save that fails is reported as failed, never as saved, and ends the tool with status 1.
void TestDeviceTool::decodeFailedSave()
{
    QTemporaryDir dir;
    const QString stream = dir.filePath(QStringLiteral("s.bin"));
    QVERIFY(writeFile(stream, exampleStream()));
    // The folder "missing" is never created, so the tool cannot create out.csv in it.
    const QString out = dir.filePath(QStringLiteral("missing/out.csv"));
    const Run r = tool({"decode", "--name", "Vm731-A7", stream, out});
    QCOMPARE(r.exitCode, 1);
    QCOMPARE(values(r, "message"), QStringList{"Unable to create file."});
    QVERIFY(values(r, "saved").isEmpty());
    // The failed line names the path that could not be written.
    QCOMPARE(values(r, "failed"), QStringList{out});
    QVERIFY(texts(r, "verified").isEmpty()); // nothing saved, nothing read back
}

void TestDeviceTool::decodeSaysWhetherTheSaveReadsBack_data()
{
    QTest::addColumn<int>("samples");
    QTest::addColumn<bool>("unreadable"); // the read-back cannot open the saved file
    // Two sizes read back normally, and the third row repeats 3000 samples with the read-back
    // unable to open the file.
    QTest::newRow("3 samples") << 3 << false;
    QTest::newRow("3000 marked samples") << 3000 << false;
    QTest::newRow("3000 marked samples, unreadable") << 3000 << true;
}

// After the save, one line with the read-back's verdict, the one that decides the clear; a
// failed read-back is also an error message and status 1.
void TestDeviceTool::decodeSaysWhetherTheSaveReadsBack()
{
    QFETCH(int, samples);
    QFETCH(bool, unreadable);
    QTemporaryDir dir;
    const QString stream = dir.filePath(QStringLiteral("s.bin"));
    const QString out = dir.filePath(QStringLiteral("out.csv"));
    SensorRecording rec = generateRecording(samples);
    setEventMarks(rec, 1);
    QVERIFY(writeFile(stream, encodeStream(rec)));
    // In the readable rows env stays empty, so tool() keeps the inherited environment.
    QProcessEnvironment env;
    if (unreadable) {
        env = QProcessEnvironment::systemEnvironment();
        QVERIFY(!env.value(QStringLiteral("KDV_FAULTSHIM")).isEmpty());
        // LD_PRELOAD makes the dynamic loader load the library named by KDV_FAULTSHIM into the
        // tool. The three KDV_FAULT_ variables are set to the output path, "open" and "1".
        env.insert(QStringLiteral("LD_PRELOAD"), env.value(QStringLiteral("KDV_FAULTSHIM")));
        env.insert(QStringLiteral("KDV_FAULT_PATH"), out);
        env.insert(QStringLiteral("KDV_FAULT_OP"), QStringLiteral("open"));
        env.insert(QStringLiteral("KDV_FAULT_NTH"), QStringLiteral("1"));
    }
    const Run r = tool({"decode", "--name", "Vm731-A7", stream, out}, env);
    QCOMPARE(r.exitCode, unreadable ? 1 : 0);
    // The save is reported even when the read-back then fails.
    QCOMPARE(values(r, "saved"), QStringList{out});
    QCOMPARE(texts(r, "verified"),
             QStringList{unreadable ? "{\"verified\":false}" : "{\"verified\":true}"});
    qsizetype saved = -1, verified = -1;
    // Records the index of the last line that holds each key. The verdict must come after the save
    // line.
    for (qsizetype i = 0; i < r.lines.size(); ++i) {
        saved = r.lines[i].contains("saved") ? i : saved;
        verified = r.lines[i].contains("verified") ? i : verified;
    }
    QVERIFY(saved >= 0 && verified > saved);
    QCOMPARE(values(r, "message"),
             unreadable ? QStringList{"The recording was saved but could not be verified. It is "
                                      "still in the sensor."}
                        : QStringList());
    const QByteArray file = readFile(out);
    // The file must hold one ",S1," per sample, 3 or 3000, even when the read-back failed.
    QCOMPARE(file.count(",S1,"), qsizetype(samples));
}

void TestDeviceTool::encodeDecodeRoundTrip()
{
    QTemporaryDir dir;
    // The chain is decode to a.csv, encode a.csv to s2.bin, then decode s2.bin to b.csv. b must
    // then equal a apart from the dropped cell.
    SensorRecording rec = generateRecording(300, 3);
    // A set status on one sample makes the comparison also cover status values.
    rec.samples[5].status = 0x8040;
    QVERIFY(writeFile(dir.filePath("s.bin"), encodeStream(rec)));
    QCOMPARE(tool({"decode", "--name", "Vm731-1", dir.filePath("s.bin"), dir.filePath("a.csv")})
                 .exitCode,
             0);
    const Run e = tool({"encode", dir.filePath("a.csv"), dir.filePath("s2.bin")});
    QCOMPARE(e.exitCode, 0);
    // encode reports the number of records it wrote on its last line, 300 here.
    QCOMPARE(e.lines.last().value("records").toInt(), 300);
    QCOMPARE(tool({"decode", "--name", "Vm731-1", dir.filePath("s2.bin"), dir.filePath("b.csv")})
                 .exitCode,
             0);
    const QByteArray a = readFile(dir.filePath("a.csv"));
    QVERIFY(a.contains(",S1,E,"));
    // The battery voltage travels with the rest (the file's BATT cell into the packet and
    // back); TOHb is the sum of the rounded OXHb and DXHb the file gave.
    auto withoutTotal = [](const QByteArray &file) {
        QList<QByteArray> lines = file.split('\n');
        for (QByteArray &l : lines) {
            QList<QByteArray> cells = l.split(',');
            if (cells.size() == 15)
                cells.removeAt(7);
            l = cells.join(',');
        }
        return lines;
    };
    QCOMPARE(withoutTotal(readFile(dir.filePath("b.csv"))), withoutTotal(a));
}

QTEST_GUILESS_MAIN(TestDeviceTool)
#include "test_devicetool.moc"
