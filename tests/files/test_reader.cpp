// The Open command: the three forms, every failure of the table, filled-in and repeated
// samples, the slot limit, event marks and the slot choice of two-channel files.
#include "tests/files/fixture.h"

#include <QDir>
#include <QTest>
#include <sys/stat.h>

namespace {

// Tests of the measurement-file Open command: each test builds a FileFixture, feeds it CSV bytes
// or a path, and checks two things afterwards. The first is the returned list of messages. The
// second is the program-wide tables: DataInfo and SampleData per slot, WinInfo and WindowCount for
// the windows, EventList for marks, and NewInfo and CurDeviceType. The helpers below build sample
// lines of an exact byte length, a body that fills a slot to its last entry, and the mark list of
// a slot. Data-driven tests pair a _data method that adds rows with a test that fetches each row's
// bytes and expected outcome. The fixture's prompts record the dialogs and messages shown, and
// many tests also check that the busy flag is cleared afterwards.
const QString kFormatError = QStringLiteral("Data format error.");
// Expected in two cases: when every slot is already shown, or when the file holds a sample its
// slot has no room for once SAMPLE_MAX entries are used.
const QString kNoRoom = QStringLiteral("Unable to open anymore.");
// Expected when the file's device type differs from CurDeviceType while a window is shown.
const QString kOtherType = QStringLiteral("The type is different from the read data.");

// Builds the TDateTime that a header's START or END cell must decode to, with the last field of
// the date-time struct set to 0.
TDateTime at(int y, int mo, int d, int h, int mi, int s)
{
    return encodeDateTime({y, mo, d, h, mi, s, 0});
}

// Time is stored as a fraction of a day. Multiplying by MS_PER_DAY and rounding to the nearest
// integer turns 1/86400 day back into exactly 1000, so small floating-point error cannot fail an
// equality check.
int timeMs(const SAMPLE_TYPE &s)
{
    return int(std::llround(s.Time * MS_PER_DAY));
}

// A sample line whose BATT cell is padded with blanks before its number to make the line
// `length` bytes long before its CR LF.
QByteArray paddedLine(int seconds, int seq, double v, int length)
{
    // Drops the trailing CR LF so that the padding is measured against the line body alone.
    QByteArray line = sampleLine(seconds, seq, v).chopped(2);
    // The blanks go right after the comma that opens the BATT cell, before its 3.9. For example, a
    // 60-byte line padded to 511 gets 451 blanks. The base line must contain ",3.9,".
    line.insert(line.indexOf(",3.9,") + 1, QByteArray(length - line.size(), ' '));
    return line;
}

// The slot filled to its last entry by a tiny file: at 50 ms the line at 35999 s is sample
// 719980 (after 719979 filled in), and 19 more lines of that second make 720000.
QByteArray fullByFillingIn()
{
    // Sample 0 is at 0 s, then comes the line at 35999 s. At 50 ms a second holds 20 samples, so
    // that line lands at index 719980 after fill-in.
    QByteArray body = standardHeader(50) + sampleLine(0, 0, 1) + sampleLine(35999, 1, 2);
    // These 19 lines take indices 719981 to 719999, the last entry, so the slot holds exactly
    // SAMPLE_MAX = 720000 samples.
    for (int i = 0; i < 19; ++i)
        body += sampleLine(35999, 2 + i, 3);
    return body;
}

// Reads a slot's marks from EventList, stopping at the first -1 or after EVENT_MAX entries. A list
// filled to its end is therefore returned whole.
QList<int> events(int slot)
{
    QList<int> out;
    for (int i = 0; i < EVENT_MAX && EventList[slot][i] != -1; ++i)
        out << EventList[slot][i];
    return out;
}

} // namespace

// Qt Test runs each private slot as a test. A test with a matching _data slot runs once per row,
// and every test builds its own FileFixture before touching the shared tables.
class TestReader : public QObject
{
    Q_OBJECT

private slots:
    // Opens through the file dialog. Checks the dialog's spec, the fields of the nine-cell
    // standard header, and the cells of the first two samples.
    void standardForm()
    {
        FileFixture f;
        const QString path = f.write(
            standardHeader(100) +
                " 0: 0: 0,0,3.9,,, 0.0123,-0.0045, 0.0078, 65.43,  0.012, -0.998,  0.034,    1.2,"
                "   -0.4,    0.0\r\n" +
                sampleLine(0, 1, 0.25),
            QStringLiteral("run01.csv"));
        // An empty list means the open finished without showing any message.
        QCOMPARE(f.open(path), QStringList());
        QCOMPARE(f.prompts.dialogs.size(), 1);
        const FileDialogSpec &dialogSpec = f.prompts.dialogs[0];
        QCOMPARE(dialogSpec.title, QString());
        QCOMPARE(dialogSpec.fileName, QString());
        QCOMPARE(dialogSpec.filterName, QStringLiteral("CSVファイル"));
        QCOMPARE(dialogSpec.filterPattern, QStringLiteral("*.csv"));
        QCOMPARE(dialogSpec.defaultExtension, QStringLiteral("csv"));
        // The chosen path is kept in OpenDialogFileName.
        QCOMPARE(OpenDialogFileName, path);
        QVERIFY(!f.prompts.busy);

        QCOMPARE(WindowCount, 1);
        const DATA_INFO_TYPE &info = DataInfo[0];
        QVERIFY(info.Enable);
        QCOMPARE(info.DeviceType, DEVICE_VM731);
        QCOMPARE(deviceName(info), QStringLiteral("Vm731-A00123"));
        QCOMPARE(info.NumCH, 1);
        QCOMPARE(info.Ex_count, 2);
        QCOMPARE(info.Log_Rate, 100);
        QCOMPARE(info.Log_FatThick, 3.5);
        QCOMPARE(info.Log_Range[0], 4);
        QCOMPARE(info.Log_Range[1], 500);
        QVERIFY(info.Rev2);
        QCOMPARE(info.Log_start, at(2024, 5, 1, 9, 30, 0));
        QCOMPARE(info.Log_end, at(2024, 5, 1, 10, 15, 42));
        QCOMPARE(CurDeviceType, DEVICE_VM731);
        QCOMPARE(f.win.statusText, QStringLiteral("Device Type:Vm731"));
        // Only the first 21 characters are fixed: the file name, the serial taken after the hyphen
        // of Vm731-A00123, and a blank.
        QCOMPARE(f.win.infoLabels[0].left(21), QStringLiteral("run01.csv(S/N:A00123 "));

        const SAMPLE_TYPE &s = SampleData[0][0];
        QCOMPARE(s.Seq, 0);
        QCOMPARE(timeMs(s), 0);
        // A line with no "E" in its error cell leaves Status 0.
        QCOMPARE(s.Status, uint16_t(0));
        QCOMPARE(s.Nirs[0], 0.0123f);
        QCOMPARE(s.Nirs[1], -0.0045f);
        QCOMPARE(s.Nirs[2], 0.0078f);
        // The fifth value cell, 65.43, is a percentage stored as a fraction: 65.43 / 100 = 0.6543.
        QCOMPARE(s.Nirs[3], 0.6543f);
        QCOMPARE(s.Acc[0], 0.012f);
        QCOMPARE(s.Acc[1], -0.998f);
        QCOMPARE(s.Acc[2], 0.034f);
        QCOMPARE(s.Gyr[0], 1.2f);
        QCOMPARE(s.Gyr[1], -0.4f);
        QCOMPARE(s.Gyr[2], 0.0f);
        QCOMPARE(SampleData[0][1].Seq, 1);
        QCOMPARE(SampleData[0][1].Gyr[2], 9.25f);
        QCOMPARE(SampleData[0][1].Nirs_Ave[0], 0.25f); // averages computed ("none")
    }

    // A first line of fewer than nine cells selects the short form. Rev2 is false, Log_Range stays
    // 0, and each line's two value cells fill Nirs[2] and Nirs[3]; Nirs[3] is 70.00 / 100 = 0.7.
    void shortForm()
    {
        FileFixture f;
        // The first line carries S1 in the event cell and E in the error cell, and the second line
        // is clean.
        QCOMPARE(f.openBytes(shortHeader() + "0:0:0,0,3.9,S1,E, 0.0200, 70.00\r\n"
                                             "0:0:1,1,3.9,,, 0.0300, 71.00\r\n"),
                 QStringList());
        const DATA_INFO_TYPE &info = DataInfo[0];
        QVERIFY(!info.Rev2);
        QCOMPARE(info.NumCH, 1);
        QCOMPARE(info.Log_Range[0], 0);
        QCOMPARE(info.Log_FatThick, 2.0);
        QCOMPARE(info.Log_start, at(2024, 5, 1, 9, 30, 0));
        QCOMPARE(info.Log_end, at(2024, 5, 1, 9, 30, 9));
        QCOMPARE(info.Ex_count, 2);
        const SAMPLE_TYPE &s = SampleData[0][0];
        QCOMPARE(s.Nirs[0], 0.0f);
        QCOMPARE(s.Nirs[1], 0.0f);
        QCOMPARE(s.Nirs[2], 0.02f);
        QCOMPARE(s.Nirs[3], 0.7f);
        QCOMPARE(s.Acc[0], 0.0f);
        // The "E" error cell sets STATUS_FILE_ERROR on that sample.
        QCOMPARE(s.Status, STATUS_FILE_ERROR);
        // The S1 on the first line marks sample index 0.
        QCOMPARE(events(0), QList<int>{0});
        QCOMPARE(SampleData[0][1].Nirs[3], 0.71f);
    }

    // Cells of a second device after the first device's cells fill a second slot and open a second
    // window. Slot 0 takes the first device and slot 1 the second.
    void twoChannelFormFillsTwoSlots()
    {
        FileFixture f;
        // Three lines at 0, 1 and 2 s. Each line has the first channel's cells followed by the
        // second channel's. The last line gives the second channel S1 in its event cell and E in
        // its error cell.
        const QByteArray body = sampleLine(0, 0, 1).chopped(2) + secondChannelCells(20) + "\r\n" +
                                sampleLine(1, 1, 2, "S1").chopped(2) + secondChannelCells(30) +
                                "\r\n" + sampleLine(2, 2, 3, "S2").chopped(2) +
                                secondChannelCells(40, "S1", "E") + "\r\n";
        QCOMPARE(f.openBytes(twoChannelHeader() + body), QStringList());
        QCOMPARE(WindowCount, 2);
        QCOMPARE(WinInfo[0].DataNo, 0);
        QCOMPARE(WinInfo[1].DataNo, 1);
        QCOMPARE(deviceName(DataInfo[0]), QStringLiteral("Vm731-AAA111"));
        QCOMPARE(deviceName(DataInfo[1]), QStringLiteral("Vm731-BBB222"));
        QCOMPARE(DataInfo[0].NumCH, 2);
        // NumCH 2 is kept on the first slot only; the second slot's stays 0.
        QCOMPARE(DataInfo[1].NumCH, 0);
        QCOMPARE(DataInfo[1].DeviceType, DEVICE_VM731);
        QVERIFY(DataInfo[1].Rev2);
        QCOMPARE(DataInfo[1].Log_Rate, 1000);
        QCOMPARE(DataInfo[1].Log_Range[0], 8);
        QCOMPARE(DataInfo[1].Log_Range[1], 1000);
        QCOMPARE(DataInfo[1].Log_FatThick, 6.0);
        QCOMPARE(DataInfo[1].Log_start, at(2024, 5, 2, 10, 0, 0));
        QCOMPARE(DataInfo[1].Log_end, at(2024, 5, 2, 10, 10, 0));
        // Each line gives one sample to each slot, so both slots count three.
        QCOMPARE(DataInfo[0].Ex_count, 3);
        QCOMPARE(DataInfo[1].Ex_count, 3);
        QCOMPARE(SampleData[0][2].Nirs[0], 3.0f);
        QCOMPARE(SampleData[1][2].Nirs[0], 40.0f);
        QCOMPARE(SampleData[1][2].Gyr[2], 49.0f);
        QCOMPARE(timeMs(SampleData[1][2]), 2000);
        // The E in the second channel's error cell flags only the second slot's sample; the first
        // slot's sample at index 2 stays 0.
        QCOMPARE(SampleData[1][2].Status, STATUS_FILE_ERROR);
        QCOMPARE(SampleData[0][2].Status, uint16_t(0));
        // "S1" in the first channel's cell marks both, "S2" only the first; cell 16 the second.
        QCOMPARE(events(0), (QList<int>{1, 2}));
        QCOMPARE(events(1), (QList<int>{1, 2}));
        // The second window's label carries the second device's serial.
        QVERIFY(f.win.infoLabels[1].contains(QStringLiteral("(S/N:BBB222  ")));
    }

    // Each row gives the slots already in use, listed in window order, and the slots that the new
    // windows must take, also in order.
    void twoChannelSlotChoice_data()
    {
        QTest::addColumn<QList<int>>("inUse");
        QTest::addColumn<QList<int>>("entered"); // slots of the new windows, in order
        QTest::newRow("all free") << QList<int>{} << QList<int>{0, 1};
        // With slots 0, 1 and 2 in use only slot 3 is free, so only the first channel is entered.
        // With 0 and 2 in use, the channels go to 1 and 3.
        QTest::newRow("one free") << QList<int>{0, 1, 2} << QList<int>{3};
        QTest::newRow("1 and 3 free") << QList<int>{0, 2} << QList<int>{1, 3};
    }

    void twoChannelSlotChoice()
    {
        QFETCH(QList<int>, inUse);
        QFETCH(QList<int>, entered);
        FileFixture f;
        // Starts from four shown windows. The loops below then overwrite which slots and windows
        // count as in use.
        f.show(4);
        for (int s = 0; s < SLOT_COUNT; ++s)
            DataInfo[s].Enable = inUse.contains(s);
        WindowCount = int(inUse.size());
        for (int w = 0; w < SLOT_COUNT; ++w)
            WinInfo[w].DataNo = w < inUse.size() ? inUse[w] : -1;
        const QByteArray body =
            sampleLine(0, 0, 1, "S1").chopped(2) + secondChannelCells(20) + "\r\n";
        QCOMPARE(f.openBytes(twoChannelHeader() + body), QStringList());
        QCOMPARE(WindowCount, int(inUse.size() + entered.size()));
        for (int i = 0; i < entered.size(); ++i) {
            const int s = entered[i];
            QCOMPARE(WinInfo[inUse.size() + i].DataNo, s);
            // The first new window holds the first channel's value 1.0, and the second holds the
            // second channel's value 20.0.
            QCOMPARE(SampleData[s][0].Nirs[0], i == 0 ? 1.0f : 20.0f);
            // The S1 on the only line marks sample 0 in every slot entered.
            QCOMPARE(events(s), QList<int>{0});
        }
    }

    // A first sample line of eight cells is accepted. The NIRS, acceleration and gyro cells it
    // lacks read as empty and stay 0.
    void shortSampleLineReadsMissingCellsAsEmpty()
    {
        FileFixture f;
        QCOMPARE(f.openBytes(standardHeader() + "0:0:0,0,3.9,,,0.1,0.2,0.3\r\n"), QStringList());
        const SAMPLE_TYPE &s = SampleData[0][0];
        QCOMPARE(s.Nirs[2], 0.3f);
        QCOMPARE(s.Nirs[3], 0.0f);
        QCOMPARE(s.Gyr[2], 0.0f);
    }

    // A line whose value cells are all empty still counts as a sample. Its values stay zero, while
    // its TIME and SEQ are still read.
    void emptyCellsLeaveZero()
    {
        FileFixture f;
        QCOMPARE(f.openBytes(standardHeader() + sampleLine(0, 0, 7) + "0:0:1,1,,,,,,,,,,,,,\r\n"),
                 QStringList());
        QCOMPARE(DataInfo[0].Ex_count, 2);
        QCOMPARE(SampleData[0][1].Nirs[0], 0.0f);
        QCOMPARE(SampleData[0][1].Acc[1], 0.0f);
        QCOMPARE(timeMs(SampleData[0][1]), 1000);
    }

    // Each row gives the rate in ms, the TIME second of each line, and the time and Nirs[0] of
    // every stored sample.
    void fillsInMissingSamples_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<QList<int>>("lineSeconds"); // TIME of each sample line
        QTest::addColumn<QList<int>>("times");       // ms of the stored samples
        QTest::addColumn<QList<int>>("values");      // Nirs[0] of the stored samples
        // At 1000 ms, lines at 0, 3 and 4 s leave 1 s and 2 s missing. Each gap is filled with a
        // copy of the sample before it, value 0, which gives five samples.
        QTest::newRow("jump of 3 s at 1000 ms")
            << 1000 << QList<int>{0, 3, 4} << QList<int>{0, 1000, 2000, 3000, 4000}
            << QList<int>{0, 0, 0, 1, 2};
        // A line's sample takes the TIME of its line; a filled-in one the expected time.
        QList<int> tenPerSecond, times, values;
        // At 100 ms, ten lines share each second, so nothing is missing. Each sample keeps its
        // line's whole-second TIME; sample 15, for example, is at 1000 ms.
        for (int i = 0; i < 20; ++i) {
            tenPerSecond << i / 10;
            times << i / 10 * 1000;
            values << i;
        }
        QTest::newRow("ten lines a second at 100 ms") << 100 << tenPerSecond << times << values;
        // Ten lines at 0 s, then one at 2 s. The expected time runs 1000, 1100 and so on, so the
        // line at 2 s becomes sample 20. Samples 10 to 19 are filled in at i * 100 ms with value
        // 9, the last real value.
        QList<int> gap = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2}, gapTimes, gapValues;
        for (int i = 0; i < 21; ++i) {
            gapTimes << (i < 10 ? 0 : i * 100);
            gapValues << (i < 10 ? i : i < 20 ? 9 : 10);
        }
        QTest::newRow("a missing second at 100 ms") << 100 << gap << gapTimes << gapValues;
        // A line whose TIME is behind the expected time is stored as it is, with no fill-in and no
        // message: 5000 ms, then 3000 ms.
        QTest::newRow("time running behind")
            << 1000 << QList<int>{5, 3} << QList<int>{5000, 3000} << QList<int>{0, 1};
    }

    void fillsInMissingSamples()
    {
        QFETCH(int, rate);
        QFETCH(QList<int>, lineSeconds);
        QFETCH(QList<int>, times);
        QFETCH(QList<int>, values);
        QByteArray body;
        // Line i carries SEQ i and value i, so Nirs[0] tells which line a stored sample came from.
        for (int i = 0; i < lineSeconds.size(); ++i)
            body += sampleLine(lineSeconds[i], i, i);
        FileFixture f;
        QCOMPARE(f.openBytes(standardHeader(rate) + body), QStringList());
        QCOMPARE(DataInfo[0].Ex_count, int(times.size()));
        for (int i = 0; i < times.size(); ++i) {
            QCOMPARE(timeMs(SampleData[0][i]), times[i]);
            QCOMPARE(SampleData[0][i].Nirs[0], float(values[i]));
            // Seq is renumbered by position, so filled-in samples get their own index.
            QCOMPARE(SampleData[0][i].Seq, i);
            QCOMPARE(SampleData[0][i].Status, uint16_t(0));
        }
    }

    // Fill-in also runs on the second channel. Its missing 1 s copies its sample at 0 s, and the
    // copy keeps the E flag of that sample.
    void filledSamplesMatchedInSecondChannel()
    {
        FileFixture f;
        const QByteArray body = sampleLine(0, 0, 1).chopped(2) + secondChannelCells(20, "", "E") +
                                "\r\n" + sampleLine(2, 1, 2).chopped(2) + secondChannelCells(30) +
                                "\r\n";
        QCOMPARE(f.openBytes(twoChannelHeader() + body), QStringList());
        QCOMPARE(DataInfo[1].Ex_count, 3);
        QCOMPARE(timeMs(SampleData[1][1]), 1000);
        QCOMPARE(SampleData[1][1].Nirs[0], 20.0f);
        QCOMPARE(SampleData[1][1].Status, STATUS_FILE_ERROR); // the copy keeps the status
        QCOMPARE(SampleData[1][2].Nirs[0], 30.0f);
    }

    // After four good lines, a line of only five cells cannot be read and is replaced by a copy of
    // the previous sample.
    void unreadableLineRepeatsPrevious()
    {
        FileFixture f;
        QByteArray body;
        for (int i = 0; i < 4; ++i)
            body += sampleLine(i, i, i, "", i == 3 ? "E" : "");
        body += "0:0:4,4,3.9,,\r\n" + sampleLine(5, 5, 5);
        QCOMPARE(f.openBytes(standardHeader() + body), QStringList());
        QCOMPARE(DataInfo[0].Ex_count, 7);
        const SAMPLE_TYPE &r = SampleData[0][4];
        QCOMPARE(r.Seq, 4);
        QCOMPARE(timeMs(r), 3000); // its time included
        QCOMPARE(r.Nirs[0], 3.0f);
        QCOMPARE(r.Status, uint16_t(STATUS_REPEATED | STATUS_FILE_ERROR));
        // The repeat does not advance the expected time, so the line at 5 s finds 4 s missing
        // and fills it in with a copy of the repeat.
        QCOMPARE(timeMs(SampleData[0][5]), 4000);
        QCOMPARE(SampleData[0][5].Status, uint16_t(STATUS_REPEATED | STATUS_FILE_ERROR));
        QCOMPARE(timeMs(SampleData[0][6]), 5000);
        QCOMPARE(SampleData[0][6].Nirs[0], 5.0f);
    }

    // A three-cell line in a two-channel file repeats both channels. The second slot's copy has
    // only STATUS_REPEATED because its source had no error.
    void repeatedInBothChannels()
    {
        FileFixture f;
        const QByteArray body =
            sampleLine(0, 0, 1).chopped(2) + secondChannelCells(20) + "\r\n" + "0:0:1,1,3.9\r\n";
        QCOMPARE(f.openBytes(twoChannelHeader() + body), QStringList());
        QCOMPARE(DataInfo[1].Ex_count, 2);
        QCOMPARE(SampleData[1][1].Nirs[0], 20.0f);
        QCOMPARE(SampleData[1][1].Status, STATUS_REPEATED);
    }

    // A mark's index is the count of samples read before its line. The line at 3 s comes after one
    // sample, so its mark is 1, even though fill-in later places that line's sample at index 3.
    void eventMarkIndexIsSamplesBeforeTheLine()
    {
        FileFixture f;
        QCOMPARE(f.openBytes(standardHeader() + sampleLine(0, 0) + sampleLine(3, 1, 0, "S1") +
                             sampleLine(4, 2, 0, "S") + sampleLine(5, 3, 0, "X1")),
                 QStringList());
        // The mark of the line at 3 s is taken before the two missing samples are filled in;
        // a lone "S" and a cell not beginning with "S" mark nothing.
        QCOMPARE(events(0), QList<int>{1});
    }

    // The graph's list takes the first EVENT_MAX marks of a channel, the rest are kept beside
    // it; once the file is shown, one notice says how many the graphs leave out.
    void marksBeyondTheListAreKeptAndNoticed_data()
    {
        // Each row gives one channel or two, the number of marked lines, the windows shown before,
        // and the count the notice must name.
        QTest::addColumn<bool>("two");
        QTest::addColumn<int>("marks"); // marked lines, every one "S1"
        QTest::addColumn<int>("shown"); // windows open before
        QTest::addColumn<int>("notShown");
        // Exactly 1000 marks fill the list, so no notice appears; 3000 marks leave 2000 out.
        QTest::newRow("1000: the list full") << false << EVENT_MAX << 0 << 0;
        QTest::newRow("1005") << false << EVENT_MAX + 5 << 0 << 5;
        QTest::newRow("3000") << false << 3000 << 2 << 2000;
        // Two channels with 1200 marks each leave 200 out per slot, 400 in all. With three windows
        // shown only one slot is free, so only 200 are left out.
        QTest::newRow("two channels, 1200 each") << true << 1200 << 0 << 400;
        QTest::newRow("two channels, one slot free") << true << 1200 << 3 << 200;
    }

    void marksBeyondTheListAreKeptAndNoticed()
    {
        QFETCH(bool, two);
        QFETCH(int, marks);
        QFETCH(int, shown);
        QFETCH(int, notShown);
        FileFixture f;
        f.show(shown);
        QByteArray body;
        // Every line up to marks carries S1, followed by three unmarked lines. Ex_count is
        // therefore marks + 3, and the last mark sits at index marks - 1.
        for (int i = 0; i < marks + 3; ++i) {
            const QByteArray event = i < marks ? "S1" : "";
            body += two ? sampleLine(i, i, 0, event).chopped(2) + secondChannelCells(2) + "\r\n"
                        : sampleLine(i, i, 0, event);
        }
        // A new ScriptedPrompts holds no record from the setup above, so messages() lists only
        // this open.
        f.prompts = ScriptedPrompts();
        f.prompts.openAnswers << f.write((two ? twoChannelHeader() : standardHeader()) + body);
        int windowsAtNotice = -1;
        // Records the window count when the notice appears, to show that it comes after the file's
        // windows are entered.
        f.prompts.onShown = [&](const ScriptedPrompts::Shown &) { windowsAtNotice = WindowCount; };
        OpenMeasurementFile(f.prompts);
        const QStringList messages = f.prompts.messages();
        // Two windows are entered only when two slots are free, that is when at most SLOT_COUNT -
        // 2 windows were shown.
        const int entered = two && shown < SLOT_COUNT - 1 ? 2 : 1;
        QCOMPARE(WindowCount, shown + entered);
        for (int w = shown; w < WindowCount; ++w) {
            const int slot = WinInfo[w].DataNo;
            QCOMPARE(DataInfo[slot].Ex_count, marks + 3);
            QCOMPARE(events(slot).size(), std::min(marks, EVENT_MAX));
            // With SAMPLE_MAX as the bound, EventMarks returns every mark of the slot, including
            // those beyond the list.
            QCOMPARE(EventMarks(slot, SAMPLE_MAX).size(), marks);
            // HasEvent sees the last mark at marks - 1 and nothing on the unmarked line that
            // follows it.
            QVERIFY(HasEvent(slot, marks - 1) && !HasEvent(slot, marks));
        }
        QCOMPARE(messages, notShown ? QStringList{marksNotShownText(notShown)} : QStringList());
        if (notShown) {
            QCOMPARE(windowsAtNotice, WindowCount); // after the file is shown
            QCOMPARE(messages[0], QStringLiteral("%1 event marks are not shown: a graph shows the "
                                                 "first 1000 marks of a recording. Exports carry "
                                                 "them all.")
                                      .arg(notShown));
        }
    }

    void longLinesAndHighBytes()
    {
        FileFixture f;
        // A 511-byte line with its CR LF is one line; the pair 0x93 0xFA is one "?" (here in
        // the ERROR cell, which flags only "E...", and in the sensor name).
        const QByteArray exact = paddedLine(1, 1, 1, LINE_BYTES_MAX) + "\r\n";
        // The literal is split so that the "7" does not extend the \xFA hex escape.
        QCOMPARE(f.openBytes(standardHeader(1000, "Vm731-\x93\xFA"
                                                  "7") +
                             sampleLine(0, 0) + exact + sampleLine(2, 2, 2, "", "\x93\xFA")),
                 QStringList());
        // Three samples: the line of exactly LINE_BYTES_MAX bytes plus CR LF is not split.
        QCOMPARE(DataInfo[0].Ex_count, 3);
        // An error cell that does not begin with "E" leaves Status 0.
        QCOMPARE(SampleData[0][2].Status, uint16_t(0));
        QCOMPARE(SampleData[0][2].Nirs[0], 2.0f);
        QCOMPARE(deviceName(DataInfo[0]), QStringLiteral("Vm731-?7"));
    }

    void overlongLineIsCut()
    {
        FileFixture f;
        // Cut after 511 bytes: the first part is a whole sample, the rest ("abc") a line that
        // cannot be read, so the sample is repeated in its place.
        const QByteArray longLine = paddedLine(1, 1, 1, LINE_BYTES_MAX) + "abc\r\n";
        QCOMPARE(f.openBytes(standardHeader() + sampleLine(0, 0) + longLine + sampleLine(2, 2, 2)),
                 QStringList());
        // Four samples: the line at 0 s, the cut line's first part at 1 s, the repeat that takes
        // the place of "abc", and the line at 2 s.
        QCOMPARE(DataInfo[0].Ex_count, 4);
        QCOMPARE(SampleData[0][1].Nirs[0], 1.0f);
        QCOMPARE(SampleData[0][2].Nirs[0], 1.0f);
        QCOMPARE(SampleData[0][2].Status, STATUS_REPEATED);
        QCOMPARE(SampleData[0][3].Nirs[0], 2.0f);
    }

    void endsWithoutMessage_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("samples");
        // No samples, from an empty file, a header alone or only three header lines, ends with no
        // message and no window.
        QTest::newRow("empty file") << QByteArray() << 0;
        QTest::newRow("header only") << standardHeader() << 0;
        QTest::newRow("three header lines")
            << standardHeader().split('\n').mid(0, 3).join('\n') << 0;
        // An empty line stops reading, so the line after it is never read and one sample remains.
        QTest::newRow("empty line ends the file")
            << standardHeader() + sampleLine(0, 0) + "\r\n" + sampleLine(1, 1) << 1;
        // A last line without CR LF, or lines ending in LF alone, are still read.
        QTest::newRow("no final newline") << standardHeader() + sampleLine(0, 0).chopped(2) << 1;
        QTest::newRow("lf only")
            << QByteArray(standardHeader() + sampleLine(0, 0)).replace("\r", "") << 1;
    }

    void endsWithoutMessage()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, samples);
        FileFixture f;
        QCOMPARE(f.openBytes(bytes), QStringList());
        // A window opens only when at least one sample was read.
        QCOMPARE(WindowCount, samples ? 1 : 0);
        QCOMPARE(NewInfo[0].Ex_count, samples);
        QVERIFY(!f.prompts.busy);
    }

    void failures_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        const QByteArray body = sampleLine(0, 0);
        const QByteArray std = standardHeader();
        auto header = [&](const QByteArray &line0) {
            return line0 + "\r\n" + std.mid(std.indexOf('\n') + 1) + body;
        };
        // line replaces header line n (counted from 0) and restores the CR that split('\n') leaves
        // at the end of each line.
        auto line = [&](int n, const QByteArray &text) {
            QList<QByteArray> lines = std.split('\n');
            lines[n] = text + '\r';
            return lines.join('\n') + body;
        };
        const QString fmt = kFormatError;
        // These rows get the general format error: too few cells or a wrong keyword, a name not
        // starting with Vm731, RATE outside 50 to 5000, TH outside 0 to 11, an acceleration range
        // outside 2 to 16, or a gyro range outside 125 to 2000.
        QTest::newRow("5 cells") << header("S/N,Vm731-A,RATE,100,TH") << fmt;
        QTest::newRow("9 cells without RANGE")
            << header("S/N,Vm731-A,RATE,100,TH,3.5,RANGX,4,500") << fmt;
        QTest::newRow("no S/N") << header("SN,Vm731-A,RATE,100,TH,3.5,RANGE,4,500") << fmt;
        QTest::newRow("name of 4") << header("S/N,Vm73,RATE,100,TH,3.5,RANGE,4,500") << fmt;
        QTest::newRow("name of 1") << header("S/N,V,RATE,100,TH,3.5,RANGE,4,500") << fmt;
        QTest::newRow("other model") << header("S/N,Vm733-A,RATE,100,TH,3.5,RANGE,4,500") << fmt;
        QTest::newRow("no RATE") << header("S/N,Vm731-A,RATES,100,TH,3.5,RANGE,4,500") << fmt;
        QTest::newRow("rate 40") << header("S/N,Vm731-A,RATE,40,TH,3.5,RANGE,4,500") << fmt;
        QTest::newRow("rate 5001") << header("S/N,Vm731-A,RATE,5001,TH,3.5,RANGE,4,500") << fmt;
        QTest::newRow("rate of 1 char") << header("S/N,Vm731-A,RATE,5,TH,3.5,RANGE,4,500") << fmt;
        QTest::newRow("no TH") << header("S/N,Vm731-A,RATE,100,T,3.5,RANGE,4,500") << fmt;
        QTest::newRow("TH empty") << header("S/N,Vm731-A,RATE,100,TH,,RANGE,4,500") << fmt;
        QTest::newRow("TH 11.1") << header("S/N,Vm731-A,RATE,100,TH,11.1,RANGE,4,500") << fmt;
        QTest::newRow("TH -0.1") << header("S/N,Vm731-A,RATE,100,TH,-0.1,RANGE,4,500") << fmt;
        QTest::newRow("acc 1") << header("S/N,Vm731-A,RATE,100,TH,3.5,RANGE,1,500") << fmt;
        QTest::newRow("acc 17") << header("S/N,Vm731-A,RATE,100,TH,3.5,RANGE,17,500") << fmt;
        QTest::newRow("acc empty") << header("S/N,Vm731-A,RATE,100,TH,3.5,RANGE,,500") << fmt;
        QTest::newRow("gyro 124") << header("S/N,Vm731-A,RATE,100,TH,3.5,RANGE,4,124") << fmt;
        QTest::newRow("gyro 2001") << header("S/N,Vm731-A,RATE,100,TH,3.5,RANGE,4,2001") << fmt;
        // The second device's block starts at cell 16. Its S/N keyword, name and TH are checked as
        // well; TH 12 exceeds 11.
        QTest::newRow("second S/N missing")
            << header("S/N,Vm731-A,RATE,100,TH,3.5,RANGE,4,500,,,,,,,SN,Vm731-B,TH,3") << fmt;
        QTest::newRow("second name empty")
            << header("S/N,Vm731-A,RATE,100,TH,3.5,RANGE,4,500,,,,,,,S/N,,TH,3") << fmt;
        QTest::newRow("second TH 12")
            << header("S/N,Vm731-A,RATE,100,TH,3.5,RANGE,4,500,,,,,,,S/N,Vm731-B,TH,12") << fmt;
        // A START line too short, or a START or END line with the wrong keyword, is a format
        // error.
        QTest::newRow("start too short") << line(1, "START 202") << fmt;
        QTest::newRow("start keyword missing") << line(1, "BEGIN 2024/05/01 09:30:00") << fmt;
        QTest::newRow("end keyword missing") << line(2, "START 2024/05/01 09:30:00") << fmt;
        QTest::newRow("two channels in line 3") << line(3, ",,CH1,CH2") << fmt;
        QTest::newRow("no channel in line 3") << line(3, ",,") << fmt;
        // The title line must begin with TIME and have at least seven cells.
        QTest::newRow("title without TIME") << line(4, "TIM,SEQ,A,B,C,D,E") << fmt;
        QTest::newRow("title of 6 cells") << line(4, "TIME,SEQ,A,B,C,D") << fmt;
        // A first sample line of five cells is a format error, whereas a later one is repeated
        // instead.
        QTest::newRow("first sample line of 5 cells") << std + "0:0:0,0,3.9,,\r\n" + body << fmt;
        QTest::newRow("rate holds letters")
            << header("S/N,Vm731-A,RATE,1O0,TH,3.5,RANGE,4,500")
            << QStringLiteral("Invalid number \"1O0\" in line 1, cell 4 of the file.");
        QTest::newRow("TH holds letters")
            << header("S/N,Vm731-A,RATE,100,TH,3;5,RANGE,4,500")
            << QStringLiteral("Invalid number \"3;5\" in line 1, cell 6 of the file.");
        QTest::newRow("month 13") << line(1, "START 2024/13/01 09:30:00")
                                  << QStringLiteral("Invalid date or time \"START 2024/13/01 "
                                                    "09:30:00\" in line 2, cell 1 of the file.");
        QTest::newRow("hour 24") << line(2, "END 2024/05/01 24:00:00")
                                 << QStringLiteral("Invalid date or time \"END 2024/05/01 "
                                                   "24:00:00\" in line 3, cell 1 of the file.");
        QTest::newRow("date without separators")
            << line(1, "START 20240501 093000")
            << QStringLiteral("Invalid date or time \"START 20240501 093000\" in line 2, cell 1 "
                              "of the file.");
        QTest::newRow("sample time 0:60:0")
            << std + body + "0:60:0,1,3.9,,,1,1,1,1,1,1,1,1,1,1\r\n"
            << QStringLiteral("Invalid time \"0:60:0\" in line 7, cell 1 of the file.");
        QTest::newRow("sample value")
            << std + body + body + "0:0:2,2,3.9,,,1,1,1,1,1,abc,1,1,1,1\r\n"
            << QStringLiteral("Invalid number \"abc\" in line 8, cell 11 of the file.");
        QTest::newRow("sample SEQ empty") << std + "0:0:0,,3.9,,,1,1,1,1,1,1,1,1,1,1\r\n"
                                          << QStringLiteral("Invalid number \"\" in line 6, "
                                                            "cell 2 of the file.");
        // "nan" is refused as a number.
        QTest::newRow("nan is not a number")
            << std + "0:0:0,0,3.9,,,nan,1,1,1,1,1,1,1,1,1\r\n"
            << QStringLiteral("Invalid number \"nan\" in line 6, cell 6 of the file.");
        QTest::newRow("line counted after a cut")
            << std + body + QByteArray(600, 'x') + "\r\n0:0:0,0,3.9,,,1,1,1,1,1,1,1,1,1,x\r\n"
            << QStringLiteral("Invalid number \"x\" in line 8, cell 15 of the file.");
    }

    // Every failure leaves no window, no samples counted in either NewInfo entry, and slot 0
    // disabled.
    void failures()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        FileFixture f;
        QCOMPARE(f.openBytes(bytes), QStringList{message});
        QCOMPARE(WindowCount, 0);
        QCOMPARE(NewInfo[0].Ex_count, 0);
        QCOMPARE(NewInfo[1].Ex_count, 0);
        QVERIFY(!DataInfo[0].Enable);
        QVERIFY(!f.prompts.busy);
    }

    void conversionErrorDropsSamplesRead()
    {
        FileFixture f;
        QByteArray body;
        for (int i = 0; i < 5; ++i)
            body += sampleLine(i, i);
        const QStringList shown =
            f.openBytes(standardHeader() + body + "0:0:5,5,3.9,,,1,1,1,1,1,1,1,1,1,1.2.3\r\n");
        QCOMPARE(shown, QStringList{QStringLiteral(
                            "Invalid number \"1.2.3\" in line 11, cell 15 of the file.")});
        QCOMPARE(WindowCount, 0);
        QCOMPARE(CurDeviceType, DEVICE_VM731); // set once line 0 was accepted
    }

    // Six or eight cells read as the short form, and nine or more as the standard form. Blanks and
    // a leading + around numbers are accepted, and a name of five or more characters starting with
    // Vm731 passes.
    void headerValuesAccepted_data()
    {
        QTest::addColumn<QByteArray>("line0");
        QTest::newRow("6 cells short") << QByteArray("S/N,Vm731-A,RATE,100,TH,3.5");
        QTest::newRow("8 cells short") << QByteArray("S/N,Vm731-A,RATE,100,TH,3.5,X,Y");
        QTest::newRow("rate 50, TH 11") << QByteArray("S/N,Vm731-A,RATE,50,TH,11,RANGE,2,125");
        QTest::newRow("rate 5000, TH 0") << QByteArray("S/N,Vm731-A,RATE,5000,TH,0,RANGE,16,2000");
        QTest::newRow("name of 5, blanks")
            << QByteArray("S/N,Vm731,RATE, 100,TH, +3.5,RANGE, 4, 500");
        QTest::newRow("name without hyphen")
            << QByteArray("S/N,Vm731XYZ,RATE,100,TH,3.5,RANGE,4,500");
        QTest::newRow("18 cells") << QByteArray("S/N,Vm731-A,RATE,100,TH,3.5,RANGE,4,500,,,,,,,,,");
    }

    void headerValuesAccepted()
    {
        QFETCH(QByteArray, line0);
        // A first line under nine cells takes the remaining header lines of shortHeader; otherwise
        // those of standardHeader are used.
        const bool shortForm = cellCountOf(line0) < 9;
        const QByteArray rest = shortForm
                                    ? shortHeader().mid(shortHeader().indexOf('\n') + 1)
                                    : standardHeader().mid(standardHeader().indexOf('\n') + 1);
        FileFixture f;
        QCOMPARE(f.openBytes(line0 + "\r\n" + rest + sampleLine(0, 0)), QStringList());
        QCOMPARE(WindowCount, 1);
        QCOMPARE(DataInfo[0].Rev2, !shortForm);
    }

    // With four windows shown, the open is refused before any dialog appears.
    void noFreeSlot()
    {
        FileFixture f;
        f.show(4);
        QCOMPARE(f.openBytes(standardHeader() + sampleLine(0, 0)), QStringList{kNoRoom});
        QVERIFY(f.prompts.dialogs.isEmpty());
        QCOMPARE(WindowCount, 4);
    }

    void cancelledOrUnopenable_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("cancelled") << QString();
        // A path that cannot be opened ends with no message, just as a cancelled dialog does.
        QTest::newRow("missing file") << QStringLiteral("/nonexistent/keldra/file.csv");
    }

    void cancelledOrUnopenable()
    {
        QFETCH(QString, answer);
        FileFixture f;
        QCOMPARE(f.open(answer), QStringList());
        QCOMPARE(f.prompts.dialogs.size(), 1);
        QCOMPARE(WindowCount, 0);
        QVERIFY(!f.prompts.busy);
    }

    // A file that opens but cannot be read (here memory that is not mapped) is not entered as
    // an empty or cut recording.
    void readFailureIsReported()
    {
        FileFixture f;
        QCOMPARE(f.open(QStringLiteral("/proc/self/mem")),
                 QStringList{QStringLiteral("Unable to read the file.")});
        QCOMPARE(WindowCount, 0);
        QVERIFY(!f.prompts.busy);
    }

    // While a Vm732 window is shown, a Vm731 file is refused and the current type is unchanged.
    void typeMustMatchShownMeasurements()
    {
        FileFixture f;
        f.show(1, DEVICE_VM732);
        QCOMPARE(f.openBytes(standardHeader() + sampleLine(0, 0)), QStringList{kOtherType});
        QCOMPARE(WindowCount, 1);
        QCOMPARE(CurDeviceType, DEVICE_VM732);
    }

    void anyTypeWithNoWindowOpen()
    {
        FileFixture f;
        CurDeviceType = DEVICE_VM732; // left from before the last window closed
        QCOMPARE(f.openBytes(standardHeader() + sampleLine(0, 0)), QStringList());
        QCOMPARE(CurDeviceType, DEVICE_VM731);
        // A Vm732 file: its header is read, its sample lines are accepted but not parsed.
        QCOMPARE(f.openBytes(standardHeader(1000, "Vm732-X1") + "whatever\r\nat,all\r\n"),
                 QStringList{kOtherType});
        // After ResetStore no window is open, so the same Vm732 file is accepted.
        ResetStore();
        QCOMPARE(f.openBytes(standardHeader(1000, "Vm732-X1") + "whatever\r\nat,all\r\n"),
                 QStringList());
        QCOMPARE(DataInfo[0].DeviceType, DEVICE_VM732);
        // The two lines count as two samples even though their cells are not parsed.
        QCOMPARE(DataInfo[0].Ex_count, 2);
        QCOMPARE(f.win.statusText, QStringLiteral("Device Type:Vm732"));
    }

    void stopsAtSlotLimit()
    {
        FileFixture f;
        QFile file(f.dir.filePath(QStringLiteral("big.csv")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(standardHeader(1000));
        SAMPLE_TYPE s{};
        char buf[SAMPLE_LINE_MAX];
        QByteArray chunk;
        // Writes SAMPLE_MAX + 3 lines one second apart, three more than a slot takes.
        for (int i = 0; i < SAMPLE_MAX + 3; ++i) {
            s.Seq = i;
            s.Time = msToDays(i * 1000.0);
            // A value of i % 1000 identifies which line the last stored sample came from.
            s.Nirs[0] = float(i % 1000);
            chunk.append(buf, formatSampleLine(buf, s, false));
            // Writes in chunks of just over 1 MiB, plus the remainder after the last line, so the
            // whole file is never held in memory.
            if (chunk.size() > (1 << 20) || i == SAMPLE_MAX + 2) {
                QCOMPARE(file.write(chunk), chunk.size());
                chunk.clear();
            }
        }
        file.close();
        QCOMPARE(f.open(file.fileName()), QStringList{kNoRoom});
        QCOMPARE(DataInfo[0].Ex_count, SAMPLE_MAX);
        QCOMPARE(WindowCount, 1);
        QCOMPARE(SampleData[0][SAMPLE_MAX - 1].Nirs[0], float((SAMPLE_MAX - 1) % 1000));
        // Times read back wrap every 86400 s: 719999 mod 86400 = 28799 s, which is 28799000 ms.
        QCOMPARE(timeMs(SampleData[0][SAMPLE_MAX - 1]), (SAMPLE_MAX - 1) % 86400 * 1000);
    }

    // "Unable to open anymore." only when the file holds a sample the slot has no room for.
    void slotLimitSaidOnlyWhenSamplesLeftOut_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QStringList>("messages");
        const QByteArray full = fullByFillingIn();
        // A full slot with nothing after it, or with only an empty line after it, needs no
        // message. Any further line, readable or not, brings the message.
        QTest::newRow("full at the file's end") << full << QStringList();
        QTest::newRow("full, then an empty line") << full + "\r\nignored\r\n" << QStringList();
        QTest::newRow("full, then a line")
            << full + sampleLine(35999, 21, 4) << QStringList{kNoRoom};
        QTest::newRow("full, then an unreadable line") << full + "x,y\r\n" << QStringList{kNoRoom};
        // Cut before the last line of that second, so the slot is one entry short. The unreadable
        // line's repeat then fills the last entry, and no message appears.
        QByteArray byRepeat = full.left(full.lastIndexOf(sampleLine(35999, 20, 3)));
        QTest::newRow("full by a repeat at the end") << byRepeat + "x,y\r\n" << QStringList();
        // Filling in from 0 to 36000 s at 50 ms needs more entries than the slot has.
        QTest::newRow("filling in reaches the limit")
            << standardHeader(50) + sampleLine(0, 0, 1) + sampleLine(36000, 1, 2)
            << QStringList{kNoRoom};
    }

    void slotLimitSaidOnlyWhenSamplesLeftOut()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QStringList, messages);
        FileFixture f;
        QCOMPARE(f.openBytes(bytes), messages);
        QCOMPARE(DataInfo[0].Ex_count, SAMPLE_MAX);
        QCOMPARE(WindowCount, 1);
    }

    // The BATT cell of every form, the quick and the general way, into the sample's Batt.
    void batteryIsRead_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("index");
        QTest::addColumn<float>("batt");
        // Each row gives the bytes, the slot and index of the sample to check, and the Batt
        // expected there.
        QTest::newRow("standard") << standardHeader() + sampleLine(0, 0) << 0 << 0 << 3.9f;
        QTest::newRow("long cell") << standardHeader() + paddedLine(0, 0, 0.5, 200) + "\r\n"
                                   << 0 << 0 << 3.9f;
        QByteArray precise = sampleLine(0, 0);
        precise.replace(",3.9,", ",4.123456789,");
        // Compared as float, so 4.123456789 only has to round to the same float.
        QTest::newRow("many digits") << standardHeader() + precise << 0 << 0 << 4.123456789f;
        QByteArray empty = sampleLine(0, 0);
        empty.replace(",3.9,", ",,");
        QTest::newRow("empty") << standardHeader() + empty << 0 << 0 << 0.0f;
        QTest::newRow("short form") << shortHeader() + "0:0:0,0,3.7,,, 0.0200, 70.00\r\n"
                                    << 0 << 0 << 3.7f;
        QTest::newRow("second channel")
            << twoChannelHeader() + sampleLine(0, 0, 1).chopped(2) + secondChannelCells(20) + "\r\n"
            << 1 << 0 << 3.8f;
        // The middle line changes BATT to 4.0 and the next line returns to 3.9, so each sample
        // takes its own line's cell.
        const QByteArray changing = standardHeader() + sampleLine(0, 0) +
                                    sampleLine(1, 1).replace(",3.9,", ",4.0,") + sampleLine(2, 2);
        QTest::newRow("changed from the line before") << changing << 0 << 1 << 4.0f;
        QTest::newRow("changed back") << changing << 0 << 2 << 3.9f;
        // The sample filled in for 1 s copies the sample before it, so its Batt is 3.9, not the
        // 3.6 on the line at 2 s.
        QTest::newRow("filled in: the sample before")
            << standardHeader() + sampleLine(0, 0) + sampleLine(2, 1).replace(",3.9,", ",3.6,") << 0
            << 1 << 3.9f;
    }

    void batteryIsRead()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, slot);
        QFETCH(int, index);
        QFETCH(float, batt);
        FileFixture f;
        // Seeds NewSample with 1.5 so that a Batt not overwritten by the read would show up as 1.5
        // instead of the expected value.
        NewSample[0].Batt = NewSample[1].Batt = 1.5f; // left from an earlier producer
        QCOMPARE(f.openBytes(bytes), QStringList());
        QCOMPARE(SampleData[slot][index].Batt, batt);
    }

    // What is not a regular file is refused before anything waits on it, by the dialog's Open
    // and by a file named on the command line or dropped; a missing file is told only when
    // named outside the dialog (the dialog offers files that exist).
    void refusesWhatIsNotAFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("named");
        QTest::addColumn<QString>("cause");
        // Each kind is tried through the dialog and as a path given directly.
        for (const bool named : {false, true}) {
            const char *how = named ? "named" : "dialog";
            QTest::addRow("pipe, %s", how) << "fifo" << named << "it is a named pipe (FIFO)";
            QTest::addRow("folder, %s", how) << "folder" << named << "it is a folder";
            QTest::addRow("device, %s", how) << "device" << named << "it is a device";
            // A missing file gives a message only when named directly; an empty cause here means
            // no message is expected.
            QTest::addRow("missing, %s", how)
                << "missing" << named << (named ? "no such file" : QString());
        }
    }

    void refusesWhatIsNotAFile()
    {
        QFETCH(QString, kind);
        QFETCH(bool, named);
        QFETCH(QString, cause);
        FileFixture f;
        QString path = f.dir.filePath(kind + QStringLiteral(".csv"));
        // A FIFO would block a read until a writer appears, so it must be refused before any read.
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir(f.dir.path()).mkdir(kind + QStringLiteral(".csv")));
        else if (kind == QLatin1String("device"))
            path = QStringLiteral("/dev/null");
        f.prompts = ScriptedPrompts();
        if (named) {
            OpenMeasurementFile(f.prompts, path);
        } else {
            f.prompts.openAnswers << path;
            OpenMeasurementFile(f.prompts);
        }
        const QStringList expected =
            cause.isEmpty()
                ? QStringList()
                : QStringList{QStringLiteral("Unable to open %1: %2.").arg(path, cause)};
        QCOMPARE(f.prompts.messages(), expected);
        QCOMPARE(WindowCount, 0);
        QVERIFY(!f.prompts.busy);
    }

    // Filling in from 0 to 36000 s at 50 ms stops at SAMPLE_MAX entries. Every entry after the
    // first is a copy of value 1, and the last is at (SAMPLE_MAX - 1) * 50 ms.
    void stopsAtSlotLimitWhileFillingIn()
    {
        FileFixture f;
        // At 50 ms, ten hours missing are 720000 samples to fill in.
        QCOMPARE(f.openBytes(standardHeader(50) + sampleLine(0, 0, 1) + sampleLine(36000, 1, 2)),
                 QStringList{kNoRoom});
        QCOMPARE(DataInfo[0].Ex_count, SAMPLE_MAX);
        QCOMPARE(SampleData[0][SAMPLE_MAX - 1].Nirs[0], 1.0f);
        QCOMPARE(timeMs(SampleData[0][SAMPLE_MAX - 1]), (SAMPLE_MAX - 1) * 50);
    }

    void exactlyFullSlot()
    {
        // Samples filled in up to the last entry, then the line's own sample does not fit.
        FileFixture f;
        // At 50 ms the line at 35999 s is sample 719980 (after 719979 filled in); 19 more lines
        // of the same second fill the slot, and the line after them is not read.
        QByteArray body = sampleLine(0, 0, 1) + sampleLine(35999, 1, 2);
        for (int i = 0; i < 19; ++i)
            body += sampleLine(35999, 2 + i, 3);
        // This 21st line of the same second would need index 720000, one past the slot.
        body += sampleLine(35999, 21, 4);
        QCOMPARE(f.openBytes(standardHeader(50) + body), QStringList{kNoRoom});
        QCOMPARE(DataInfo[0].Ex_count, SAMPLE_MAX);
        // Index SAMPLE_MAX - 20 = 719980 holds the line at 35999 s with value 2. The 19 lines
        // after it fill the slot up to SAMPLE_MAX - 1 with value 3.
        QCOMPARE(SampleData[0][SAMPLE_MAX - 20].Nirs[0], 2.0f);
        QCOMPARE(SampleData[0][SAMPLE_MAX - 1].Nirs[0], 3.0f);
    }

private:
    // Counts cells as commas + 1, so trailing commas count as empty cells: nine values followed by
    // nine commas make 18 cells.
    static int cellCountOf(const QByteArray &line) { return int(line.count(',')) + 1; }
};

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI application object.
QTEST_GUILESS_MAIN(TestReader)
#include "test_reader.moc"
