// keldra-tool read end to end: the program is run on files in a temporary folder and its
// JSON Lines are checked against the reader run in this process.
#include "common/version.h"
#include "files/format.h"
#include "files/reader.h"
#include "sim/scriptedprompts.h"
#include "store/headlesswindow.h"
#include "store/store.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace {

// Result of one run of the tool. exitCode is -1 on timeout or abnormal exit.
struct Run
{
    int exitCode = -1;
    // Empty lines are dropped when filled, so the count is the number of printed objects.
    QList<QByteArray> lines; // stdout, one JSON object each
    QByteArray err;
};

// Runs the program named by KELDRA_TOOL with the words as given, waits up to 60 s, and keeps only
// the non-empty stdout lines.
Run runTool(const QStringList &args)
{
    QProcess p;
    p.start(qEnvironmentVariable("KELDRA_TOOL"), args);
    Run r;
    if (!p.waitForFinished(60000))
        return r;
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    for (const QByteArray &l : p.readAllStandardOutput().split('\n')) {
        if (!l.isEmpty())
            r.lines << l;
    }
    r.err = p.readAllStandardError();
    return r;
}

QJsonObject object(const QByteArray &line)
{
    QJsonParseError e;
    const QJsonDocument d = QJsonDocument::fromJson(line, &e);
    // A line that fails to parse is only warned about. An empty object comes back, so the later
    // field checks fail and show the warning's line.
    if (e.error != QJsonParseError::NoError || !d.isObject())
        qWarning("not a JSON object: %s", line.constData());
    return d.object();
}

// The keys of a JSON object as they stand in its text.
QStringList keyOrder(const QByteArray &line, const QStringList &keys)
{
    // Each key is paired with the position of its first "key": in the text. Sorting by position
    // puts the keys in printed order; a missing key has position -1, sorts first, and is marked as
    // missing.
    QList<std::pair<qsizetype, QString>> found;
    for (const QString &k : keys)
        found.append({line.indexOf("\"" + k.toUtf8() + "\":"), k});
    std::sort(found.begin(), found.end());
    QStringList out;
    for (const auto &f : found)
        out << (f.first < 0 ? QStringLiteral("<missing %1>").arg(f.second) : f.second);
    return out;
}

// Header lines shared by the read tests. Sample lines for the first channel follow it, and the
// title line is taken from the format's own constant.
const QByteArray kHeader = "S/N,Vm731-A00123,RATE,200,TH, 3.5,RANGE,4,500\r\n"
                           "START 2024/05/01 09:30:00\r\n"
                           "END 2024/05/01 10:15:42\r\n"
                           ",,CH1\r\n" +
                           QByteArray(TITLE_LINE) + "\r\n";

} // namespace

class TestTool : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes the bytes into the test folder and stops the whole run if the file cannot be written
    // in full, since every later check would be meaningless.
    QString write(const char *name, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void initTestCase()
    {
        // Every test runs the program from this variable, so none can run without it.
        QVERIFY2(!qEnvironmentVariable("KELDRA_TOOL").isEmpty(), "KELDRA_TOOL is not set");
    }

    // Every sample printed parses back to the float the reader stored.
    void readPrintsWhatTheReaderStores()
    {
        // Fixed seed, so a failure repeats with the same values.
        QRandomGenerator rng(7);
        QByteArray body;
        char buf[SAMPLE_LINE_MAX];
        for (int i = 0; i < 300; ++i) {
            SAMPLE_TYPE s{};
            // Time is stored in days. Samples are 200 ms apart, and from i = 101 on every time is
            // pushed 4000 ms later.
            s.Time = msToDays(i * 200.0 + (i > 100 ? 4000 : 0)); // a gap of 4 s
            s.Seq = i;
            // Every 17th sample, starting at 0, carries the device error status.
            s.Status = i % 17 == 0 ? STATUS_DEVICE_ERROR : 0;
            for (float &v : s.Nirs)
                v = float(rng.generateDouble() - 0.5);
            // The fourth NIRS value is drawn from [0, 1); the others are drawn from [-0.5, 0.5).
            s.Nirs[3] = float(rng.generateDouble());
            for (int j = 0; j < 3; ++j) {
                s.Acc[j] = float(rng.generateDouble() * 4 - 2);
                s.Gyr[j] = float(rng.generateDouble() * 1000 - 500);
            }
            // The third argument is true for i = 3, 53, 103, 153, 203 and 253. That is six lines,
            // the count the events check below expects.
            body.append(buf, formatSampleLine(buf, s, i % 50 == 3));
        }
        // One more line after the generated body, with sequence number 300.
        body += "0:1:5,300,3.9\r\n";
        const QString path = write("run01.csv", kHeader + body);

        HeadlessWindow win;
        // Sets the C locale as the default for this process, so any locale-dependent number
        // handling in the in-process reader uses '.' as the decimal point.
        QLocale::setDefault(QLocale::c());
        setStoreWindow(&win);
        ResetStore();
        ScriptedPrompts prompts;
        prompts.openAnswers << path;
        OpenMeasurementFile(prompts);
        setStoreWindow(nullptr);
        // The in-process reader put the file in slot 0. Its sample count sets how many lines the
        // tool must print.
        const int n = DataInfo[0].Ex_count;
        QCOMPARE(n, 321);

        const Run r = runTool({QStringLiteral("read"), path});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.err, QByteArray());
        // One header object, one object per sample, and the summary line.
        QCOMPARE(r.lines.size(), n + 2);
        // Compares the keys by where they stand in the text. A wrong order or a missing key shows
        // up in the failure output.
        QCOMPARE(keyOrder(r.lines[0], {"slot", "window", "DeviceType", "Log_Device", "NumCH",
                                       "Ex_count", "Log_Rate", "Log_FatThick", "Log_Range", "Rev2",
                                       "Log_start", "Log_end", "events", "InfoLabel"}),
                 (QStringList{"slot", "window", "DeviceType", "Log_Device", "NumCH", "Ex_count",
                              "Log_Rate", "Log_FatThick", "Log_Range", "Rev2", "Log_start",
                              "Log_end", "events", "InfoLabel"}));
        const QJsonObject h = object(r.lines[0])[QStringLiteral("entered")].toObject();
        QCOMPARE(h[QStringLiteral("slot")].toInt(), 0);
        QCOMPARE(h[QStringLiteral("window")].toInt(), 0);
        QCOMPARE(h[QStringLiteral("DeviceType")].toInt(), 1);
        QCOMPARE(h[QStringLiteral("Log_Device")].toString(), QStringLiteral("Vm731-A00123"));
        QCOMPARE(h[QStringLiteral("NumCH")].toInt(), 1);
        QCOMPARE(h[QStringLiteral("Ex_count")].toInt(), n);
        QCOMPARE(h[QStringLiteral("Log_Rate")].toInt(), 200);
        QCOMPARE(h[QStringLiteral("Log_FatThick")].toDouble(), 3.5);
        // Log_Range is printed as a two-number array.
        QCOMPARE(h[QStringLiteral("Log_Range")].toArray(), (QJsonArray{4, 500}));
        QCOMPARE(h[QStringLiteral("Rev2")].toBool(), true);
        QCOMPARE(h[QStringLiteral("Log_start")].toString(),
                 QStringLiteral("2024-05-01 09:30:00.000"));
        QCOMPARE(h[QStringLiteral("Log_end")].toString(),
                 QStringLiteral("2024-05-01 10:15:42.000"));
        QJsonArray events;
        // EventList[0] is read up to its -1 terminator.
        for (int i = 0; EventList[0][i] != -1; ++i)
            events << EventList[0][i];
        QCOMPARE(events.size(), 6);
        QCOMPARE(h[QStringLiteral("events")].toArray(), events);
        QCOMPARE(h[QStringLiteral("InfoLabel")].toString(),
                 QStringLiteral("run01.csv(S/N:A00123  2024/05/01 09:30:00 - 2024/05/01 10:15:42 "
                                "@200[ms],3.5[mm])"));

        for (int i = 0; i < n; ++i) {
            const QByteArray &line = r.lines[1 + i];
            QCOMPARE(keyOrder(line, {"Seq", "Time_ms", "Status", "Nirs", "Acc", "Gyr"}),
                     (QStringList{"Seq", "Time_ms", "Status", "Nirs", "Acc", "Gyr"}));
            const QJsonObject o = object(line);
            const SAMPLE_TYPE &s = SampleData[0][i];
            QCOMPARE(o[QStringLiteral("Seq")].toInt(), i);
            // The printed time is whole milliseconds, matching the stored days converted to ms and
            // rounded to nearest.
            QCOMPARE(o[QStringLiteral("Time_ms")].toInteger(), std::llround(s.Time * MS_PER_DAY));
            QCOMPARE(o[QStringLiteral("Status")].toInt(), int(s.Status));
            const QJsonArray nirs = o[QStringLiteral("Nirs")].toArray();
            const QJsonArray acc = o[QStringLiteral("Acc")].toArray();
            const QJsonArray gyr = o[QStringLiteral("Gyr")].toArray();
            QCOMPARE(nirs.size(), 4);
            QCOMPARE(acc.size(), 3);
            QCOMPARE(gyr.size(), 3);
            // Converting the printed double back to float must give exactly the stored float, so
            // the printed digits lose nothing.
            for (int j = 0; j < 4; ++j)
                QVERIFY(float(nirs[j].toDouble()) == s.Nirs[j]);
            for (int j = 0; j < 3; ++j) {
                QVERIFY(float(acc[j].toDouble()) == s.Acc[j]);
                QVERIFY(float(gyr[j].toDouble()) == s.Gyr[j]);
            }
        }
        QCOMPARE(object(r.lines.last()), (QJsonObject{{"WindowCount", 1}, {"CurDeviceType", 1}}));
    }

    void twoChannelFileEntersTwice()
    {
        const QByteArray title = QByteArray(TITLE_LINE);
        const QString path =
            write("two.csv",
                  "S/N,Vm731-AAA111,RATE,1000,TH,3.5,RANGE,8,1000,,,,,,,S/N,Vm731-BBB222,TH,6.0\r\n"
                  "START 2024/05/01 09:30:00,,,,,,,,,,,,,,,START 2024/05/02 10:00:00\r\n"
                  "END 2024/05/01 09:40:00,,,,,,,,,,,,,,,END 2024/05/02 10:10:00\r\n"
                  ",,CH1,,,,,,,,,,,,,,,CH2\r\n" +
                      title + "," + title.mid(9) +
                      "\r\n"
                      "0:0:0,0,3.9,S1,,1,1,1,50,0,0,0,0,0,0,3.8,,,2,2,2,60,0,0,0,0,0,0\r\n");
        // With one slot already in use, the file's two channels enter slots 1 and 2.
        const Run r = runTool({QStringLiteral("read"), QStringLiteral("--in-use=1"), path});
        QCOMPARE(r.exitCode, 0);
        // Two entered objects, each followed by its one sample, then the summary.
        QCOMPARE(r.lines.size(), 5);
        const QJsonObject first = object(r.lines[0])[QStringLiteral("entered")].toObject();
        const QJsonObject second = object(r.lines[2])[QStringLiteral("entered")].toObject();
        QCOMPARE(first[QStringLiteral("slot")].toInt(), 1);
        QCOMPARE(first[QStringLiteral("window")].toInt(), 1);
        QCOMPARE(first[QStringLiteral("NumCH")].toInt(), 2);
        QCOMPARE(second[QStringLiteral("slot")].toInt(), 2);
        QCOMPARE(second[QStringLiteral("window")].toInt(), 2);
        QCOMPARE(second[QStringLiteral("NumCH")].toInt(), 0);
        QCOMPARE(second[QStringLiteral("Log_Device")].toString(), QStringLiteral("Vm731-BBB222"));
        QCOMPARE(second[QStringLiteral("events")].toArray(), QJsonArray{0});
        // The fourth NIRS cell of the second channel, 60, comes back as 0.6.
        QCOMPARE(object(r.lines[3])[QStringLiteral("Nirs")].toArray(), (QJsonArray{2, 2, 2, 0.6}));
        // WindowCount is 3: the one slot already in use plus the two entered.
        QCOMPARE(object(r.lines[4]), (QJsonObject{{"WindowCount", 3}, {"CurDeviceType", 1}}));
    }

    void messages_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QList<QByteArray>>("lines");
        // A file with one valid sample line, used where the refusal comes before or apart from the
        // data.
        const QByteArray good = kHeader + "0:0:0,0,3.9,,,1,1,1,1,1,1,1,1,1,1\r\n";
        // With all four slots in use, the file is refused and the count stays 4.
        QTest::newRow("no free slot")
            << QStringList{"--in-use", "4"} << good
            << QList<QByteArray>{"{\"message\":\"Unable to open anymore.\"}",
                                 "{\"WindowCount\":4,\"CurDeviceType\":1}"};
        // Another device type is shown, so the file is refused and the shown type of 2 is kept.
        QTest::newRow("other type shown")
            << QStringList{"--in-use", "1", "--shown-type", "2"} << good
            << QList<QByteArray>{"{\"message\":\"The type is different from the read data.\"}",
                                 "{\"WindowCount\":1,\"CurDeviceType\":2}"};
        QTest::newRow("format error")
            << QStringList{} << QByteArray("S/N,Vm731-A,RATE\r\n")
            << QList<QByteArray>{"{\"message\":\"Data format error.\"}",
                                 "{\"WindowCount\":0,\"CurDeviceType\":0}"};
        QTest::newRow("conversion error")
            << QStringList{} << kHeader + "0:0:0,0,3.9,,,1,1,1,1,1,1,1,1,1,1x\r\n"
            << QList<QByteArray>{
                   "{\"message\":\"Invalid number \\\"1x\\\" in line 6, cell 15 of the file.\"}",
                   "{\"WindowCount\":0,\"CurDeviceType\":1}"};
        // No samples: nothing is entered, but the header's device type is still reported.
        QTest::newRow("header only")
            << QStringList{} << kHeader
            << QList<QByteArray>{"{\"WindowCount\":0,\"CurDeviceType\":1}"};
    }

    void messages()
    {
        QFETCH(QStringList, options);
        QFETCH(QByteArray, bytes);
        QFETCH(QList<QByteArray>, lines);
        const Run r = runTool(QStringList{"read"} + options + QStringList{write("m.csv", bytes)});
        // Every case here ends with exit 0; the outcome is told only in the printed lines.
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.lines, lines);
    }

    // A file holding more samples than a slot: "cut":true on the last line and exit status 3;
    // a file of exactly a slot's samples reads as whole (at 50 ms, the line at 35999 s is
    // sample 719980, and 19 more lines of that second fill the slot).
    void cutFileSaysSo_data()
    {
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("last");
        QTest::newRow("exactly full")
            << QByteArray() << 0 << QByteArray("{\"WindowCount\":1,\"CurDeviceType\":1}");
        QTest::newRow("one sample more")
            << QByteArray("9:59:59,21,3.9,,,1,1,1,50,0,0,0,0,0,0\r\n") << 3
            << QByteArray("{\"WindowCount\":1,\"CurDeviceType\":1,\"cut\":true}");
    }
    void cutFileSaysSo()
    {
        QFETCH(QByteArray, after);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, last);
        QByteArray bytes = "S/N,Vm731-A1,RATE,50,TH,1,RANGE,4,500\r\nSTART 2024/05/01 00:00:00\r\n"
                           "END 2024/05/01 10:00:00\r\n,,CH1\r\nTIME,SEQ,B,E,R,1,2,3,4\r\n"
                           "0:0:0,0,3.9,,,1,1,1,50,0,0,0,0,0,0\r\n";
        // Twenty more lines carry the same clock second with sequence numbers 1 to 20.
        for (int i = 1; i <= 20; ++i)
            bytes += "9:59:59," + QByteArray::number(i) + ",3.9,,,1,1,1,50,0,0,0,0,0,0\r\n";
        const Run r = runTool({"read", write("cut.csv", bytes + after)});
        QCOMPARE(r.exitCode, exitCode);
        // A full slot prints SAMPLE_MAX sample lines plus the header and summary. The cut case
        // prints one message line more.
        QCOMPARE(r.lines.size(), SAMPLE_MAX + 2 + (exitCode == 3 ? 1 : 0));
        QCOMPARE(r.lines.last(), last);
        // The "Unable to open anymore." message appears only when the file is cut.
        QCOMPARE(r.lines.contains("{\"message\":\"Unable to open anymore.\"}"), exitCode == 3);
    }

    // What is not a regular file is refused at once, by every subcommand taking a file, with
    // the cause; "no such file" is said of missing files only.
    void refusesWhatIsNotAFile_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QByteArray>("message");
        for (const char *sub : {"read", "encode", "decode"}) {
            // Builds each subcommand's words around the file: decode needs --name and an output
            // path, encode needs an output path, read needs only the file.
            auto args = [sub](const QString &file) {
                if (QByteArray(sub) == "decode")
                    return QStringList{sub, "--name", "Vm731-X", file, "@/out.csv"};
                if (QByteArray(sub) == "encode")
                    return QStringList{sub, file, "@/out.stream"};
                return QStringList{sub, file};
            };
            // '@' marks the test folder's path and is replaced in both the words and the message
            // when the row runs.
            QTest::addRow("%s a pipe", sub)
                << args("@/pipe.csv")
                << QByteArray("cannot read @/pipe.csv: it is a named pipe (FIFO)");
            QTest::addRow("%s a folder", sub)
                << args("@/folder.csv") << QByteArray("cannot read @/folder.csv: it is a folder");
            QTest::addRow("%s a device", sub)
                << args("/dev/null") << QByteArray("cannot read /dev/null: it is a device");
        }
        // A missing file gets its own cause, "no such file", as opposed to the kinds of
        // non-regular file above.
        QTest::newRow("encode a missing file")
            << QStringList{"encode", "@/none.csv", "@/out.stream"}
            << QByteArray("cannot read @/none.csv: no such file");
    }
    void refusesWhatIsNotAFile()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, message);
        // Each row gets a fresh folder holding a folder and a named pipe, both named like CSV
        // files.
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder.csv")));
        QCOMPARE(mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("pipe.csv"))), 0600), 0);
        for (QString &a : args)
            a.replace(QLatin1Char('@'), dir.path());
        // The message is matched against raw stderr bytes, so the path is encoded as the file
        // system's bytes.
        message.replace('@', QFile::encodeName(dir.path()));
        const Run r = runTool(args);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains(message), r.err.constData());
        // A refusal prints nothing on stdout.
        QCOMPARE(r.lines, QList<QByteArray>());
    }

    void missingFileIsNotAnError()
    {
        // For read, a missing file still exits 0 and prints only a summary with no windows and no
        // type.
        const Run r = runTool({"read", m_dir.filePath("missing.csv")});
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.lines, QList<QByteArray>{"{\"WindowCount\":0,\"CurDeviceType\":0}"});
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("nothing") << QStringList{};
        QTest::newRow("unknown subcommand") << QStringList{"frobnicate", "x.csv"};
        QTest::newRow("no file") << QStringList{"read"};
        QTest::newRow("two files") << QStringList{"read", "a.csv", "b.csv"};
        // Accepted values for --in-use are 0 to 4, so 5 and -1 are both usage errors.
        QTest::newRow("in-use 5") << QStringList{"read", "--in-use", "5", "a.csv"};
        QTest::newRow("in-use -1") << QStringList{"read", "--in-use=-1", "a.csv"};
        QTest::newRow("in-use without value") << QStringList{"read", "a.csv", "--in-use"};
        QTest::newRow("shown-type not a number")
            << QStringList{"read", "--shown-type", "x", "a.csv"};
        QTest::newRow("unknown option") << QStringList{"read", "--verbose", "a.csv"};
    }

    void usageErrors()
    {
        QFETCH(QStringList, args);
        const Run r = runTool(args);
        QCOMPARE(r.exitCode, 2);
        // Usage errors must not print any JSON.
        QVERIFY(r.lines.isEmpty());
        QVERIFY2(r.err.contains("usage:"), r.err.constData());
        // stderr must include the read line of the usage text.
        QVERIFY(r.err.contains("keldra-tool read [--in-use N] [--shown-type T] FILE"));
    }

    // Every subcommand's words as keldra-tool has always read them: a word with one dash is a
    // file name, "--" ends the options only where a file may follow, the first fault in the
    // order of the words is the one named, unknown options as given.
    void optionFaultsNamedAsGiven_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("why");
        const QString inUse = QStringLiteral("--in-use needs a number from 0 to 4");
        const QString oneSpan = QStringLiteral("choose one of --samples, --from/--to and --events");
        // "-x" is taken as a second file name, so the fault reported is the file count rather than
        // an unknown option.
        QTest::newRow("one dash is a file")
            << QStringList{"read", "-x", "a.csv"} << QStringLiteral("exactly one FILE is needed");
        QTest::newRow("one dash is a kind")
            << QStringList{"command", "-x"} << QStringLiteral("unknown KIND -x");
        // Faults are reported in word order: the bad --in-use value comes before --bogus, so it is
        // the one named.
        QTest::newRow("bad value before unknown")
            << QStringList{"read", "--in-use", "9", "--bogus", "a.csv"} << inUse;
        QTest::newRow("unknown before bad value")
            << QStringList{"read", "--bogus", "--in-use", "9", "a.csv"}
            << QStringLiteral("unknown option --bogus");
        QTest::newRow("good then bad repeat")
            << QStringList{"read", "--in-use", "1", "--in-use=9", "a.csv"} << inUse;
        QTest::newRow("unknown with value") << QStringList{"read", "--bogus=1", "a.csv"}
                                            << QStringLiteral("unknown option --bogus=1");
        QTest::newRow("missing value") << QStringList{"read", "a.csv", "--in-use"} << inUse;
        // "--shown-type" is taken as the value of --in-use and fails as a number, rather than
        // being read as the next option.
        QTest::newRow("value that looks like an option")
            << QStringList{"read", "--in-use", "--shown-type", "a.csv"} << inUse;
        QTest::newRow("export missing format")
            << QStringList{"export", "--format"} << QStringLiteral("--format needs a format");
        QTest::newRow("decode missing name")
            << QStringList{"decode", "--name"} << QStringLiteral("--name needs the sensor's name");
        QTest::newRow("decode has no end marker")
            << QStringList{"decode", "--", "--name", "X", "a", "b"}
            << QStringLiteral("unknown option --");
        QTest::newRow("command has no end marker")
            << QStringList{"command", "--", "upload"} << QStringLiteral("unknown option --");
        QTest::newRow("command bad rate then unknown")
            << QStringList{"command", "set", "--rate", "6", "--bogus"}
            << QStringLiteral("--rate needs a number from 0 to 5");
        QTest::newRow("command missing at")
            << QStringList{"command", "upload", "--at"}
            << QStringLiteral("--at needs \"YYYY-MM-DD hh:mm:ss.zzz\"");
        // "--events=1" is taken as the --events flag, so the fault is two span choices at once,
        // not an unexpected value.
        QTest::newRow("measure flag with value")
            << QStringList{"measure", "--events=1", "--samples", "1:2", "a.csv"} << oneSpan;
        // For measure, an unknown option at the end is treated as needing a value.
        QTest::newRow("measure unknown at the end") << QStringList{"measure", "a.csv", "--bogus"}
                                                    << QStringLiteral("--bogus needs a value");
        QTest::newRow("measure unknown with value") << QStringList{"measure", "--bogus=3", "a.csv"}
                                                    << QStringLiteral("unknown option --bogus");
        QTest::newRow("measure value after end marker")
            << QStringList{"measure", "--samples", "--", "a.csv"}
            << QStringLiteral("--samples needs I:J, two sample numbers");
    }
    void optionFaultsNamedAsGiven()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, why);
        const Run r = runTool(args);
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.lines.isEmpty());
        // Only the first stderr line is compared, and it must be exactly the program's prefix plus
        // the cause.
        QCOMPARE(QString::fromUtf8(r.err.split('\n').constFirst()),
                 QStringLiteral("keldra-tool: ") + why);
    }

    void helpPrintsUsageOnStdout_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("--help") << QStringLiteral("--help");
        QTest::newRow("-h") << QStringLiteral("-h");
    }
    void helpPrintsUsageOnStdout()
    {
        QFETCH(QString, option);
        const Run r = runTool({option});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.isEmpty(), r.err.constData());
        QVERIFY(!r.lines.isEmpty());
        // Help goes to stdout and starts with a line that reads exactly "usage:".
        QCOMPARE(r.lines.constFirst(), QByteArray("usage:"));
        for (const char *sub : {"read", "decode", "command", "encode"})
            QVERIFY(r.lines.join('\n').contains(QByteArray("  keldra-tool ") + sub + ' '));
    }

    // The one version of the build, from every way of asking; anything after it is a usage
    // error, not a version.
    void versionIsTheBuildsVersion()
    {
        const Run r = runTool({QStringLiteral("--version")});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.isEmpty(), r.err.constData());
        QCOMPARE(r.lines, QList<QByteArray>{QByteArray("keldra-tool ") + PROGRAM_VERSION});
        // The version must have exactly two dots, so three dot-separated parts.
        QVERIFY(QByteArray(PROGRAM_VERSION).count('.') == 2);
        const Run extra = runTool({QStringLiteral("--version"), QStringLiteral("x")});
        // Any word after --version makes it a usage error with exit 2 and no version printed.
        QCOMPARE(extra.exitCode, 2);
        QVERIFY(extra.lines.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTool)
#include "test_tool.moc"
