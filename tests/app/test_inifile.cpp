// The settings file's rules: lookup without regard to case, the "0x" integers, booleans,
// defaults, unknown keys kept, keys replaced in place or added, and refused writes.
#include "app/inifile.h"
#include "sim/scriptedprompts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

class TestIniFile : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    ScriptedPrompts prompts;

    QString path(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    // Fails the current test through QVERIFY if the file cannot be opened; QVERIFY returns only
    // from this helper, so the caller goes on and its later checks fail instead.
    static void writeFile(const QString &p, const QByteArray &content)
    {
        QFile f(p);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    // A missing or unreadable file yields an empty array, so a comparison against expected content
    // fails with a visible difference.
    static QByteArray readFile(const QString &p)
    {
        QFile f(p);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    // A fresh ScriptedPrompts before each test keeps messages reported in one test out of the
    // counts checked by the next.
    void init() { prompts = ScriptedPrompts(); }

    // Hex is read as 32 unsigned bits and then taken as int: "0xFFFFFFFF" gives -1, while
    // "0x100000000" needs 33 bits and is refused. Decimal follows the int range, so -2147483648 is
    // accepted and 2147483648 is not. A prefix with no digits, a stray letter, blanks inside or a
    // decimal point all refuse the whole text.
    void parseInteger_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("value");
        QTest::newRow("decimal") << "123" << true << 123;
        QTest::newRow("negative") << "-1" << true << -1;
        QTest::newRow("plus") << "+7" << true << 7;
        QTest::newRow("hex lower") << "0x10" << true << 16;
        QTest::newRow("hex upper") << "0XfF" << true << 255;
        QTest::newRow("hex all bits") << "0xFFFFFFFF" << true << -1;
        QTest::newRow("hex too long") << "0x100000000" << false << 0;
        QTest::newRow("hex without digits") << "0x" << false << 0;
        QTest::newRow("hex bad digit") << "0x1g" << false << 0;
        QTest::newRow("letters") << "abc" << false << 0;
        QTest::newRow("trailing text") << "12abc" << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("sign only") << "-" << false << 0;
        QTest::newRow("inner blank") << "1 2" << false << 0;
        QTest::newRow("too big") << "2147483648" << false << 0;
        // The smallest int is written as -2147483647 - 1 because the literal 2147483648 does not
        // fit in int before it is negated.
        QTest::newRow("smallest") << "-2147483648" << true << int(-2147483647 - 1);
        QTest::newRow("decimal point") << "1.5" << false << 0;
    }
    void parseInteger()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, value);
        int v = 0;
        // The value is compared only when parsing succeeds; on failure the test makes no claim
        // about what v holds.
        QCOMPARE(ini::parseInteger(text, &v), ok);
        if (ok)
            QCOMPARE(v, value);
    }

    // One CRLF file serves most rows. It mixes the case of section names, blanks around '=' and
    // the value, an empty value, a quoted value and a line starting with ';'. Every failed lookup
    // returns the default -1.
    void readRules_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("expected");
        const QByteArray file = "[Form]\r\nTop=0x10\r\nwidth = abc \r\nLeft= 25\r\n"
                                "[settings]\r\nAMP=3\r\nAve=\r\nSensor=\"2\"\r\n;Check1=1\r\n";
        QTest::newRow("hex") << file << "Form"
                             << "Top" << 16;
        // "width = abc " matches key Width despite case and blanks, but "abc" is no integer, so
        // the default comes back rather than 0.
        QTest::newRow("not a number gives default") << file << "Form"
                                                    << "Width" << -1;
        QTest::newRow("blanks trimmed") << file << "Form"
                                        << "Left" << 25;
        QTest::newRow("case of section and key") << file << "SETTINGS"
                                                 << "amp" << 3;
        QTest::newRow("empty value") << file << "Settings"
                                     << "Ave" << -1;
        // Sensor="2" reads as 2, so the quotes around the value are dropped before parsing.
        QTest::newRow("quoted value") << file << "Settings"
                                      << "Sensor" << 2;
        QTest::newRow("comment line is no key") << file << "Settings"
                                                << "Check1" << -1;
        QTest::newRow("missing key") << file << "Form"
                                     << "Height" << -1;
        QTest::newRow("missing section") << file << "Condition"
                                         << "Rate" << -1;
        QTest::newRow("key of another section") << file << "Form"
                                                << "Amp" << -1;
        // Two sections whose names differ only in case: the lookup stops at [A] and never reaches
        // k=2 in [a].
        QTest::newRow("first section wins") << QByteArray("[A]\nk=1\n[a]\nk=2\n") << "A"
                                            << "k" << 1;
        QTest::newRow("no final newline") << QByteArray("[A]\nk=5") << "A"
                                          << "k" << 5;
        // A key above the first section header belongs to no section, so it is not found under
        // [A].
        QTest::newRow("key before any section") << QByteArray("k=1\n[A]\n") << "A"
                                                << "k" << -1;
    }
    void readRules()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(int, expected);
        writeFile(path("read.ini"), content);
        // A new IniFile is built after each row's file is written, so the read sees this row's
        // content.
        IniFile file(path("read.ini"), prompts);
        QCOMPARE(file.readInteger(section, key, -1), expected);
    }

    // Every read on a path with no file returns its default, and reading alone never creates the
    // file.
    void missingFileGivesDefaults()
    {
        IniFile file(path("none.ini"), prompts);
        QCOMPARE(file.readInteger("Form", "Top", -1), -1);
        QCOMPARE(file.readBool("Settings", "Check3", true), true);
        QCOMPARE(file.readBool("Settings", "Check1", false), false);
        QCOMPARE(file.readString("A", "b", "dflt"), QString("dflt"));
        QVERIFY(!QFile::exists(path("none.ini")));
    }

    // A value that parses as an integer is true when non-zero, hex included. Text such as "yes" or
    // "true" does not parse, so the default comes back unchanged whichever it is.
    void booleans_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("defaultValue");
        QTest::addColumn<bool>("expected");
        QTest::newRow("0") << QByteArray("0") << true << false;
        QTest::newRow("1") << QByteArray("1") << false << true;
        QTest::newRow("any non-zero") << QByteArray("-5") << false << true;
        QTest::newRow("hex non-zero") << QByteArray("0x2") << false << true;
        QTest::newRow("text gives default true") << QByteArray("yes") << true << true;
        QTest::newRow("text gives default false") << QByteArray("true") << false << false;
    }
    void booleans()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, defaultValue);
        QFETCH(bool, expected);
        writeFile(path("bool.ini"), "[S]\r\nb=" + value + "\r\n");
        IniFile file(path("bool.ini"), prompts);
        QCOMPARE(file.readBool("S", "b", defaultValue), expected);
    }

    // Writing to a file that does not exist creates it. Sections appear in the order first written
    // and keys in write order, with CRLF line ends and a blank line before every section after the
    // first. Booleans are stored as 0 and 1, and a successful write shows no prompt.
    void writesCreateFileAndSectionsInOrder()
    {
        IniFile file(path("new.ini"), prompts);
        QVERIFY(file.writeInteger("Form", "Top", 10));
        QVERIFY(file.writeInteger("Form", "Left", -20));
        QVERIFY(file.writeBool("Settings", "Check1", false));
        QVERIFY(file.writeBool("Settings", "Check3", true));
        QCOMPARE(readFile(path("new.ini")),
                 QByteArray("[Form]\r\nTop=10\r\nLeft=-20\r\n\r\n[Settings]\r\nCheck1=0\r\n"
                            "Check3=1\r\n"));
        QVERIFY(prompts.shown.isEmpty());
    }

    // The comment line, the lower-case [form] header and the other keys are kept byte for byte.
    // TOP keeps its spelling and only its value changes. Height joins the end of its section,
    // before the blank line. [Condition] goes at the end of the file after a blank line.
    void writeKeepsEverythingElse()
    {
        const QByteArray before = "; viewer settings\r\n[form]\r\nTOP=5\r\nColour=red\r\n\r\n"
                                  "[Other]\r\nx=1\r\n";
        writeFile(path("keep.ini"), before);
        IniFile file(path("keep.ini"), prompts);
        QVERIFY(file.writeInteger("Form", "Top", 99));
        QVERIFY(file.writeInteger("Form", "Height", 700));
        QVERIFY(file.writeInteger("Condition", "Rate", 2));
        QCOMPARE(readFile(path("keep.ini")),
                 QByteArray("; viewer settings\r\n[form]\r\nTOP=99\r\nColour=red\r\nHeight=700\r\n"
                            "\r\n[Other]\r\nx=1\r\n\r\n[Condition]\r\nRate=2\r\n"));
        QCOMPARE(file.readInteger("FORM", "top", -1), 99);
    }

    // An LF file gets LF for the added line. The final newline missing after k=1 is supplied
    // before j=2 is appended.
    void writeKeepsLineEnds()
    {
        writeFile(path("lf.ini"), "[A]\nk=1");
        IniFile file(path("lf.ini"), prompts);
        QVERIFY(file.writeInteger("A", "j", 2));
        QCOMPARE(readFile(path("lf.ini")), QByteArray("[A]\nk=1\nj=2\n"));
    }

    // Writing under a folder that does not exist returns false and shows one PlatformError prompt:
    // the path in native separators, then a fixed message.
    void refusedWriteIsReportedWithFullPath()
    {
        const QString p = dir.filePath("missing-folder/viewer.ini");
        IniFile file(p, prompts);
        QVERIFY(!file.writeInteger("Form", "Top", 1));
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown[0].kind, ScriptedPrompts::Kind::PlatformError);
        QCOMPARE(prompts.shown[0].text,
                 QDir::toNativeSeparators(p) + QString::fromUtf8(" に書き込めません"));
    }

    void unreadableFileIsNotReplaced()
    {
        // A folder in the file's place: it exists, cannot be read as a file, and must survive.
        const QString p = path("folder.ini");
        QVERIFY(QDir(dir.path()).mkdir("folder.ini"));
        IniFile file(p, prompts);
        QVERIFY(!file.writeInteger("Form", "Top", 1));
        // One message for the whole refused write; the check on the path's type shows it was
        // neither removed nor replaced.
        QCOMPARE(prompts.messages().size(), 1);
        QVERIFY(QFileInfo(p).isDir());
    }

    // A settings file kept as a link keeps taking the changes; one that is a pipe is neither
    // opened (which would block for good) nor replaced.
    void linkIsFollowedAndPipeLeftAlone()
    {
        // Its own temporary folder, so the entry list checked at the end holds only this test's
        // files.
        QTemporaryDir own;
        const QString real = own.filePath("real.ini");
        const QString link = own.filePath("viewer.ini");
        writeFile(real, "[Form]\r\nTop=5\r\n");
        QVERIFY(QFile::link(real, link));
        IniFile linked(link, prompts);
        // After the write the link is still a link and real.ini holds 7, so the write goes through
        // the link instead of putting a plain file in its place.
        QVERIFY(linked.writeInteger("Form", "Top", 7));
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readFile(real), QByteArray("[Form]\r\nTop=7\r\n"));

        const QString pipe = own.filePath("pipe.ini");
        // mkfifo returns 0 on success. Nothing writes to the pipe, so opening it to read would
        // wait forever.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        IniFile piped(pipe, prompts);
        QCOMPARE(piped.readInteger("Form", "Top", -1), -1);
        QVERIFY(!piped.writeInteger("Form", "Top", 1));
        // Reading gave the default, and the refused write is reported once; lstat, which does not
        // follow links, shows the path is still a FIFO.
        QCOMPARE(prompts.messages().size(), 1);
        struct stat st;
        QVERIFY(::lstat(QFile::encodeName(pipe).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
        // QDir::System is needed to list the FIFO. The three names alone show that no temporary
        // file was left next to them.
        QCOMPARE(QDir(own.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                 (QStringList{"pipe.ini", "real.ini", "viewer.ini"}));
    }

    // Each of the five writes rewrites the file. Afterwards only a.ini is in the folder, so no
    // write leaves a helper file behind.
    void writeLeavesNoTemporaryFiles()
    {
        QTemporaryDir own;
        IniFile file(own.filePath("a.ini"), prompts);
        for (int i = 0; i < 5; ++i)
            QVERIFY(file.writeInteger("S", QString("k%1").arg(i), i));
        QCOMPARE(QDir(own.path()).entryList(QDir::Files), QStringList{"a.ini"});
    }

    // Each row starts with the mark bytes and expects them still at the start after the write. The
    // reader has to step over them, or "[Form]" on the first line would not be seen as a header.
    void byteOrderMarkIsIgnoredAndKept_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        const QByteArray bom = "\xEF\xBB\xBF";
        QTest::newRow("key replaced") << bom + "[Form]\r\nTop=5\r\n" << bom + "[Form]\r\nTop=7\r\n";
        QTest::newRow("key added") << bom + "[Form]\r\nLeft=5\r\n"
                                   << bom + "[Form]\r\nLeft=5\r\nTop=7\r\n";
        // "x=1" has no final newline: one CRLF is added before the blank line and the new section.
        QTest::newRow("section added")
            << bom + "[Other]\r\nx=1" << bom + "[Other]\r\nx=1\r\n\r\n[Form]\r\nTop=7\r\n";
        // A file holding only the mark counts as empty text, and the new section is written after
        // the mark.
        QTest::newRow("mark alone") << bom << bom + "[Form]\r\nTop=7\r\n";
    }

    void byteOrderMarkIsIgnoredAndKept()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        writeFile(path("bom.ini"), before);
        IniFile file(path("bom.ini"), prompts);
        // Only the rows that already hold Top=5 can read 5 before the write.
        QCOMPARE(file.readInteger("Form", "Top", -1), before.contains("Top=5") ? 5 : -1);
        QVERIFY(file.writeInteger("Form", "Top", 7));
        QCOMPARE(readFile(path("bom.ini")), after);
        QCOMPARE(file.readInteger("form", "top", -1), 7);
    }

    // A batch reads the file once and writes it once; nothing is kept after it.
    void batchReadsOnceAndWritesOnce()
    {
        const QString p = path("batch.ini");
        writeFile(p, "[Form]\r\nTop=1\r\nLeft=2\r\n");
        IniFile file(p, prompts);
        {
            // While the batch lives, the file is read once, at the first read. Later reads and
            // writes use that copy, and commit writes it back once. So the outside change made
            // just after the first read is never seen.
            IniBatch step(file);
            QCOMPARE(file.readInteger("Form", "Top", -1), 1);
            writeFile(p, "[Form]\r\nTop=100\r\nLeft=200\r\n"); // not seen in this step
            QCOMPARE(file.readInteger("Form", "Left", -1), 2);
            QVERIFY(file.writeInteger("Form", "Top", 3));
            QVERIFY(file.writeInteger("Settings", "Amp", 4));
            QCOMPARE(file.readInteger("Form", "Top", -1), 3);
            // Before commit the disk still holds the outside text, so the writes inside the batch
            // are held in memory only.
            QCOMPARE(readFile(p), QByteArray("[Form]\r\nTop=100\r\nLeft=200\r\n"));
            QVERIFY(step.commit());
        }
        // The committed file is the batch's copy plus its changes: the outside Top=100 and
        // Left=200 are lost.
        QCOMPARE(readFile(p),
                 QByteArray("[Form]\r\nTop=3\r\nLeft=2\r\n\r\n[Settings]\r\nAmp=4\r\n"));
        writeFile(p, "[Form]\r\nTop=9\r\n");
        // Outside a batch each read goes back to disk, so the new 9 is seen.
        QCOMPARE(file.readInteger("Form", "Top", -1), 9);
        {
            IniBatch readOnly(file); // nothing written: the file is left alone
            QCOMPARE(file.readInteger("Form", "Top", -1), 9);
        }
        QCOMPARE(readFile(p), QByteArray("[Form]\r\nTop=9\r\n"));
        QVERIFY(prompts.shown.isEmpty());
    }

    // The path is a folder. Both writes inside the batch fail and commit returns false, yet the
    // batch shows one message only.
    void batchOnUnreadableFileReportsOnce()
    {
        QVERIFY(QDir(dir.path()).mkdir("dir.ini"));
        IniFile file(path("dir.ini"), prompts);
        IniBatch step(file);
        QVERIFY(!file.writeInteger("Form", "Top", 1));
        QVERIFY(!file.writeInteger("Form", "Left", 1));
        QVERIFY(!step.commit());
        QCOMPARE(prompts.messages().size(), 1);
        QVERIFY(QFileInfo(path("dir.ini")).isDir());
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "test_inifile.moc"
