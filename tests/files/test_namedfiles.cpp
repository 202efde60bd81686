// Several named files read side by side and entered in order: the messages, the windows, the
// slots and what they hold are those of opening the files one after the other.
#include "files/namedfiles.h"
#include "tests/files/fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <cstring>

namespace {

QByteArray goodFile(int samples, const QByteArray &device, double v, int markEvery = 7)
{
    QByteArray content = standardHeader(1000, device);
    for (int i = 0; i < samples; ++i)
        content +=
            sampleLine(9 * 3600 + i, i, v + 0.001 * i, i % markEvery == markEvery / 2 ? "S1" : "");
    return content;
}

// Two-channel file: "S2" marks only sample 2, and the second channel's values run 0.5 above the
// first's.
QByteArray twoChannelFile(int samples)
{
    QByteArray content = twoChannelHeader(1000);
    for (int i = 0; i < samples; ++i) {
        // The last two bytes of the first channel's line are cut so the second channel's cells can
        // follow, and then "\r\n" is added again.
        QByteArray line = sampleLine(i, i, 0.25 + 0.01 * i);
        line.chop(2);
        content += line + secondChannelCells(0.75 + 0.01 * i, i == 2 ? "S2" : "") + "\r\n";
    }
    return content;
}

// The store as the windows show it, one line per window, and the staging model.
QStringList storeSummary()
{
    // Each window's line names its slot, file name, device, type, channel count, sample count, a
    // short hash of the samples and the event marks. Two stores with equal summaries therefore
    // agree on all of these.
    QStringList lines{QStringLiteral("windows %1, model %2").arg(WindowCount).arg(CurDeviceType)};
    for (int w = 0; w < WindowCount; ++w) {
        const int s = WinInfo[w].DataNo;
        const DATA_INFO_TYPE &d = DataInfo[s];
        // SHA-1 over the time, sequence, status, Nirs, Acc and Batt fields of every read sample,
        // cut to 12 hex digits.
        QCryptographicHash hash(QCryptographicHash::Sha1);
        for (int i = 0; i < d.Ex_count; ++i) {
            const SAMPLE_TYPE &x = SampleData[s][i];
            hash.addData(QByteArrayView(reinterpret_cast<const char *>(&x.Time), sizeof x.Time));
            hash.addData(QByteArray::number(x.Seq) + ' ' + QByteArray::number(x.Status));
            hash.addData(QByteArrayView(reinterpret_cast<const char *>(x.Nirs), sizeof x.Nirs));
            hash.addData(QByteArrayView(reinterpret_cast<const char *>(x.Acc), sizeof x.Acc));
            hash.addData(QByteArrayView(reinterpret_cast<const char *>(&x.Batt), sizeof x.Batt));
        }
        QStringList marks;
        for (int32_t m : EventMarks(s, d.Ex_count))
            marks << QString::number(m);
        lines << QStringLiteral("window %1: slot %2 %3 %4 type %5 channels %6 samples %7 %8 "
                                "marks %9")
                     .arg(w)
                     .arg(s)
                     .arg(QFileInfo(slotFileName(s)).fileName(), QString::fromUtf8(d.Log_Device))
                     .arg(d.DeviceType)
                     .arg(d.NumCH)
                     .arg(d.Ex_count)
                     .arg(QString::fromLatin1(hash.result().toHex().left(12)), marks.join(','));
    }
    return lines;
}

// A store as at start-up whose slots hold stale bytes, as after earlier recordings.
void resetWithStaleSlots()
{
    ResetStore();
    // Every sample byte is set to 0x5a, so a slot that is not overwritten keeps content that shows
    // up in the hash.
    std::memset(SampleData, 0x5a, sizeof SampleData);
    for (int s = 0; s < SLOT_COUNT; ++s) {
        ClearEventList(s);
        // Each event list keeps a leftover mark 1, so a reading that does not clear its slot's
        // list shows it.
        AddEvent(s, 1);
    }
}

} // namespace

class TestNamedFiles : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives the order of files to open and the thread count for the side-by-side reading.
    void sideBySideAsOneAfterTheOther_data()
    {
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<int>("threads");
        const QStringList goodBadGood{"good", "bad", "good2"};
        QTest::newRow("good, bad, good") << goodBadGood << 2;
        QTest::newRow("good, bad, good, one thread") << goodBadGood << 1;
        QTest::newRow("a missing file first") << QStringList{"missing", "good", "good2"} << 2;
        QTest::newRow("a missing file between")
            << QStringList{"good", "missing", "good2", "good3"} << 2;
        QTest::newRow("the same file twice") << QStringList{"good", "good"} << 2;
        QTest::newRow("five files for four slots")
            << QStringList{"good", "good2", "good3", "good", "good2"} << 2;
        QTest::newRow("a value that is no number") << QStringList{"good", "nonumber", "good2"} << 2;
        QTest::newRow("another sensor model") << QStringList{"good", "vm732", "good2"} << 2;
        QTest::newRow("another sensor model first") << QStringList{"vm732", "good"} << 2;
        QTest::newRow("two channels among one") << QStringList{"good", "two", "good2"} << 2;
        QTest::newRow("header only, then samples") << QStringList{"header", "good", "good2"} << 2;
        QTest::newRow("marks beyond the event list") << QStringList{"marks", "good"} << 2;
        // A directory opened as a file, with three threads.
        QTest::newRow("a folder") << QStringList{"folder", "good", "good2"} << 3;
    }

    // Opens the files one by one and records the messages and the store. It then resets, reads
    // them side by side and enters them, and expects the same messages and store with every file
    // entered once, in list order.
    void sideBySideAsOneAfterTheOther()
    {
        QFETCH(QStringList, kinds);
        QFETCH(int, threads);
        FileFixture f;
        QMap<QString, QString> paths;
        paths["good"] = f.write(goodFile(40, "Vm731-A00001", 0.3), "good.csv");
        paths["good2"] = f.write(goodFile(25, "Vm731-A00002", 0.6), "good2.csv");
        paths["good3"] = f.write(goodFile(33, "Vm731-A00003", 0.9, 5), "good3.csv");
        paths["bad"] = f.write("not a measurement\r\n", "bad.csv");
        // Never written, so the path does not exist.
        paths["missing"] = f.dir.filePath(QStringLiteral("missing.csv"));
        QByteArray noNumber = goodFile(10, "Vm731-A00004", 0.1);
        // An extra sample line whose seventh cell is "abc".
        noNumber += "9:0:10,10,3.9,,,0.5,abc,0.5,50,0,0,0,0,0,0\r\n";
        paths["nonumber"] = f.write(noNumber, "nonumber.csv");
        paths["vm732"] = f.write(goodFile(12, "Vm732-C00005", 0.2), "vm732.csv");
        paths["two"] = f.write(twoChannelFile(9), "two.csv");
        paths["header"] = f.write(standardHeader(1000, "Vm731-A00006"), "header.csv");
        // With markEvery 1 every one of the EVENT_MAX + 60 lines is marked, more marks than the
        // event list holds.
        paths["marks"] = f.write(goodFile(EVENT_MAX + 60, "Vm731-A00007", 0.4, 1), "marks.csv");
        paths["folder"] = f.dir.filePath(QStringLiteral("folder.csv"));
        // A directory takes the file name.
        QVERIFY(QDir(f.dir.path()).mkdir(QStringLiteral("folder.csv")));
        QStringList names;
        for (const QString &kind : kinds)
            names << paths.value(kind);

        resetWithStaleSlots();
        for (const QString &name : names)
            OpenMeasurementFile(f.prompts, name);
        const QStringList oneAfterTheOther = f.prompts.messages();
        const QStringList expectedStore = storeSummary();

        resetWithStaleSlots();
        // Fresh prompts, so only the side-by-side run's messages are compared.
        f.prompts = ScriptedPrompts();
        NamedFilesOpen files(names, threads);
        QList<int> waited;
        // The callback receives each file's index as it is entered.
        files.enter(f.prompts, [&waited](int i) { waited << i; });
        QCOMPARE(f.prompts.messages(), oneAfterTheOther);
        QCOMPARE(storeSummary(), expectedStore);
        QList<int> all;
        for (int i = 0; i < names.size(); ++i)
            all << i;
        QCOMPARE(waited, all);
    }

    // The side-by-side reading took the files' slots (a fault there shows in the store above
    // only when the slots' stale content differs): each window's samples are its own file's.
    void eachWindowHoldsItsOwnFile()
    {
        FileFixture f;
        // The lengths and starting values differ, so the count, device and values of each window
        // identify its own file.
        const QStringList names{f.write(goodFile(30, "Vm731-B00001", 0.1), "b1.csv"),
                                f.write(goodFile(31, "Vm731-B00002", 0.2), "b2.csv"),
                                f.write(goodFile(32, "Vm731-B00003", 0.3), "b3.csv")};
        resetWithStaleSlots();
        NamedFilesOpen files(names, 2);
        files.enter(f.prompts);
        QVERIFY(f.prompts.messages().isEmpty());
        QCOMPARE(WindowCount, 3);
        for (int w = 0; w < 3; ++w) {
            const int s = WinInfo[w].DataNo;
            QCOMPARE(s, w);
            QCOMPARE(DataInfo[s].Ex_count, 30 + w);
            QCOMPARE(QByteArray(DataInfo[s].Log_Device), "Vm731-B0000" + QByteArray::number(w + 1));
            // Sample 29 holds v + 0.001 * 29; for w = 0 that is 0.1 + 0.029 = 0.129, compared as a
            // float.
            QCOMPARE(SampleData[s][29].Nirs[0], float(0.1 * (w + 1) + 0.029));
        }
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestNamedFiles)
#include "test_namedfiles.moc"
