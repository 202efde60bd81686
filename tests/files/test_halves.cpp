// A file read in two halves at once gives what one pass gives: the same samples, marks,
// headers and messages wherever the later half starts, with cut lines, high bytes eating an LF,
// unreadable lines, conversion errors, filled-in samples, marks and both slot limits around it.
#include "tests/files/fixture.h"

#include <QTest>
#include <bit>
#include <cstring>

namespace {

const QString kNoRoom = QStringLiteral("Unable to open anymore.");

// Everything an Open leaves for the user and for the store's later users.
struct Outcome
{
    QStringList messages;
    int32_t windows = 0;
    int32_t deviceType = 0;
    QByteArray headers;
    QList<int32_t> marks[SLOT_COUNT];
    QList<int32_t> lists[SLOT_COUNT];
    // First sample index that differs from the one-pass reading's, -1 for none.
    int firstDifferentSample = -1;
};

bool sameSample(const SAMPLE_TYPE &a, const SAMPLE_TYPE &b)
{
    const auto bits = [](float x) { return std::bit_cast<uint32_t>(x); };
    if (std::bit_cast<uint64_t>(a.Time) != std::bit_cast<uint64_t>(b.Time) || a.Seq != b.Seq ||
        bits(a.Batt) != bits(b.Batt) || a.Status != b.Status)
        return false;
    for (int j = 0; j < 4; ++j) {
        if (bits(a.Nirs[j]) != bits(b.Nirs[j]) || bits(a.Nirs_Ave[j]) != bits(b.Nirs_Ave[j]))
            return false;
    }
    for (int j = 0; j < 3; ++j) {
        if (bits(a.Acc[j]) != bits(b.Acc[j]) || bits(a.Gyr[j]) != bits(b.Gyr[j]))
            return false;
    }
    return true;
}

// The samples of the one-pass reading, to compare the split ones with.
std::vector<SAMPLE_TYPE> oneWaySamples[SLOT_COUNT];

void headerBytes(QByteArray &out, const DATA_INFO_TYPE &info)
{
    out += QByteArray::number(info.Enable) + ' ' + QByteArray::number(info.DeviceType) + ' ' +
           QByteArray(info.Log_Device) + ' ' + QByteArray::number(info.NumCH) + ' ' +
           QByteArray::number(info.Ex_count) + ' ' + QByteArray::number(info.Log_Rate) + ' ' +
           QByteArray::number(info.Log_FatThick) + ' ' + QByteArray::number(info.Log_Range[0]) +
           ' ' + QByteArray::number(info.Log_Range[1]) + ' ' + QByteArray::number(info.Rev2) + ' ' +
           QByteArray::number(info.Log_start, 'g', 17) + ' ' +
           QByteArray::number(info.Log_end, 'g', 17) + '\n';
}

// Opens bytes with `shown` slots in use, in one pass (splitAt -1) or split at splitAt; the
// one-pass reading keeps its samples for the others to be compared with.
Outcome openSplit(const QByteArray &bytes, int shown, qint64 splitAt)
{
    FileFixture f;
    f.show(shown);
    const QString path = f.write(bytes);
    OpenMeasurementFile(f.prompts, path, splitAt);
    Outcome o;
    o.messages = f.prompts.messages();
    o.windows = WindowCount;
    o.deviceType = CurDeviceType;
    for (int s = 0; s < SLOT_COUNT; ++s) {
        headerBytes(o.headers, DataInfo[s]);
        if (!DataInfo[s].Enable)
            continue;
        o.marks[s] = EventMarks(s, SAMPLE_MAX);
        for (int i = 0; i < EVENT_MAX && EventList[s][i] != -1; ++i)
            o.lists[s] << EventList[s][i];
        const SAMPLE_TYPE *data = SampleData[s];
        const int32_t count = DataInfo[s].Ex_count;
        if (splitAt < 0) {
            oneWaySamples[s].assign(data, data + count);
            continue;
        }
        const std::vector<SAMPLE_TYPE> &want = oneWaySamples[s];
        if (size_t(count) != want.size())
            o.firstDifferentSample = int(std::min(size_t(count), want.size()));
        for (int32_t i = 0; o.firstDifferentSample < 0 && i < count; ++i) {
            if (!sameSample(data[i], want[size_t(i)]))
                o.firstDifferentSample = i;
        }
    }
    return o;
}

QByteArray lines(int from, int count, int step = 1, const QByteArray &event = "")
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += sampleLine((from + i) * step, from + i, 0.25 * (from + i), event);
    return out;
}

QByteArray twoChannelLines(int from, int count)
{
    QByteArray out;
    for (int i = 0; i < count; ++i) {
        const int n = from + i;
        const QByteArray first = i % 3 == 0 ? "S1" : i % 3 == 1 ? "S2" : "";
        out += sampleLine(n, n, 0.5 * n, first).chopped(2) +
               secondChannelCells(0.5 * n + 100, i % 4 == 0 ? "S" : "") + "\r\n";
    }
    return out;
}

// Split points worth trying: at each LF after from, at the line start behind it and one byte
// into that line (a split inside a line starts the later half at the next line), and the ends.
QList<qint64> splitPoints(const QByteArray &bytes, qint64 from)
{
    QList<qint64> at{1, from, bytes.size()};
    for (qint64 lf = bytes.indexOf('\n', from); lf >= 0; lf = bytes.indexOf('\n', lf + 1))
        at << lf << lf + 1 << lf + 2;
    return at;
}

} // namespace

class TestHalves : public QObject
{
    Q_OBJECT

private slots:
    void splitReadsAsOnePass_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("shown");
        const QByteArray head = standardHeader();
        const QByteArray body = lines(0, 40);
        QTest::newRow("CR LF") << head + body << 0;
        QByteArray lf = head + body;
        lf.replace("\r\n", "\n");
        QTest::newRow("LF alone") << lf << 0;
        QTest::newRow("no LF after the last line") << head + body.chopped(2) << 0;
        QTest::newRow("one sample line") << head + sampleLine(0, 0) << 0;
        QTest::newRow("one sample line, no line end") << head + sampleLine(0, 0).chopped(2) << 0;
        QTest::newRow("header alone") << head << 0;
        // A line cut after 511 bytes: its rest becomes a line of its own (a repeat).
        const auto padded = [](int n, int length) {
            QByteArray line = sampleLine(n, n, 0.25 * n).chopped(2);
            line.insert(line.indexOf(",3.9,") + 1, QByteArray(length - line.size(), ' '));
            return line;
        };
        QTest::newRow("line cut, around the split")
            << head + lines(0, 15) + padded(15, LINE_BYTES_MAX) + "abc\r\n" + lines(16, 15) << 0;
        QTest::newRow("line cut twice")
            << head + lines(0, 10) + padded(10, 2 * LINE_BYTES_MAX + 20) + "\r\n" + lines(11, 10)
            << 0;
        QTest::newRow("cut line, a value error in its rest")
            << head + lines(0, 15) + sampleLine(15, 15).chopped(2) + QByteArray(600, ' ') +
                   "1\r\n" + lines(16, 15)
            << 0;
        // A high byte takes the LF after it: two lines of the file are one line here.
        QTest::newRow("high byte before an LF")
            << head + lines(0, 12) + "0:0:12,12,3.9,S\xC3\n,,1,2,3,4,5,6,7,8,9,10\r\n" +
                   lines(13, 12)
            << 0;
        QTest::newRow("high byte before an LF, a value error")
            << head + lines(0, 12) + "0:0:12,12,3.9,,,1\xC3\n2,3\r\n" + lines(13, 12) << 0;
        QTest::newRow("high bytes around")
            << head + lines(0, 12) + "0:0:12,12,3.\xE3\x81,,\xFF,1,2,3\r\n" + lines(13, 12) << 0;
        QTest::newRow("unreadable lines in both halves")
            << head + lines(0, 8) + "x,y\r\n" + lines(8, 8) + "x,y\r\nx\r\n" + lines(16, 8) << 0;
        QTest::newRow("unreadable last line") << head + lines(0, 20) + "x,y\r\n" << 0;
        QTest::newRow("conversion error late")
            << head + lines(0, 25) + "0:0:25,25,3.9,,,abc\r\n" + lines(26, 3) << 0;
        QTest::newRow("conversion error early, another late")
            << head + lines(0, 3) + "0:0:3,3,3.9,,,1,2,3,4,5,6,7,8,9,zz\r\n" + lines(4, 20) +
                   "0:0:99,1,3.9,,,abc\r\n"
            << 0;
        QTest::newRow("bad time late") << head + lines(0, 20) + "25:00:00,1,3.9,,,1,2\r\n" << 0;
        QTest::newRow("empty line ends it") << head + lines(0, 10) + "\r\n" + lines(10, 10) << 0;
        QTest::newRow("every line marked") << head + lines(0, 30, 1, "S") << 0;
        QTest::newRow("missing seconds in both halves")
            << head + lines(0, 8) + lines(12, 10, 1) + lines(30, 3, 2) + lines(40, 9) << 0;
        QTest::newRow("missing seconds at 100 ms")
            << standardHeader(100) + lines(0, 12) + lines(14, 12) + lines(40, 12) << 0;
        QTest::newRow("marks and missing seconds")
            << head + lines(0, 10, 1, "S") + lines(20, 10, 1, "S") << 0;
        QTest::newRow("two channels") << twoChannelHeader() + twoChannelLines(0, 25) << 0;
        QTest::newRow("two channels, one slot free")
            << twoChannelHeader() + twoChannelLines(0, 25) << 3;
        QTest::newRow("two channels, gap and repeat")
            << twoChannelHeader() + twoChannelLines(0, 9) + "x\r\n" + twoChannelLines(14, 9) << 0;
        QTest::newRow("short form")
            << shortHeader() + "0:0:0,0,3.9,S,,1.5,60\r\n"
                               "0:0:1,1,3.9,,E,1.6,61\r\n0:0:4,2,3.8,,,1.7,62\r\n"
                               "x\r\n0:0:5,3,3.8,S,,1.7,62\r\n"
            << 0;
        QTest::newRow("another model shown") << head + body << -1;
        QTest::newRow("bad header") << "S/N,Vm731-A,RATE,7\r\n" + body << 0;
        // The slot's limit reached by filling in, by a repeat, with lines left out or not.
        QByteArray full = standardHeader(50) + sampleLine(0, 0, 1) + sampleLine(35999, 1, 2);
        for (int i = 0; i < 19; ++i)
            full += sampleLine(35999, 2 + i, 3, i % 5 == 0 ? "S" : "");
        QTest::newRow("full at the end") << full << 0;
        QTest::newRow("full, then a line") << full + sampleLine(35999, 21, 4) << 0;
        QTest::newRow("full, then an unreadable line") << full + "x,y\r\n" << 0;
        QTest::newRow("full while filling in")
            << standardHeader(50) + sampleLine(0, 0, 1) + lines(1, 20) + sampleLine(36010, 1, 2)
            << 0;
    }

    void splitReadsAsOnePass()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, shown);
        const int slotsShown = std::max(shown, 0);
        const auto open = [&](qint64 splitAt) {
            if (shown >= 0)
                return openSplit(bytes, slotsShown, splitAt);
            FileFixture f; // a Vm732 measurement on screen
            f.show(1, DEVICE_VM732);
            OpenMeasurementFile(f.prompts, f.write(bytes), splitAt);
            Outcome o;
            o.messages = f.prompts.messages();
            o.windows = WindowCount;
            return o;
        };
        const Outcome one = open(-1);
        const qint64 header = bytes.indexOf(TITLE_LINE) > 0 ? bytes.indexOf(TITLE_LINE) : 0;
        for (const qint64 at : splitPoints(bytes, header)) {
            const Outcome two = open(at);
            const QByteArray where = "split at byte " + QByteArray::number(at);
            QVERIFY2(two.messages == one.messages,
                     where + ": " + two.messages.join(" | ").toUtf8() + " instead of " +
                         one.messages.join(" | ").toUtf8());
            QVERIFY2(two.windows == one.windows && two.deviceType == one.deviceType, where);
            QVERIFY2(two.headers == one.headers, where + '\n' + two.headers + one.headers);
            QVERIFY2(two.firstDifferentSample == -1,
                     where + ": sample " + QByteArray::number(two.firstDifferentSample));
            for (int s = 0; s < SLOT_COUNT; ++s) {
                QVERIFY2(two.marks[s] == one.marks[s] && two.lists[s] == one.lists[s],
                         where + ": marks of slot " + QByteArray::number(s));
            }
        }
    }

    // A file as large as Open splits by itself: gaps in both halves move the later half's
    // samples; marks beyond the event list, repeats and the slot's limit on top.
    void largeFileSplitByItself_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("gapAt");
        QTest::addColumn<int>("gapSeconds");
        QTest::addColumn<QByteArray>("inserted"); // before the line at gapAt
        QTest::addColumn<bool>("unreadable");     // a line in 1001 (each fills one in)
        // Two lines of the file that make one sample: the later half lies one place too far.
        const QByteArray twoInOne = "0:0:1,1,3.9,,\xC3\n,1,2\r\n";
        QTest::newRow("in one piece") << 300000 << -1 << 0 << QByteArray() << false;
        QTest::newRow("gap in the earlier half") << 300000 << 1000 << 7 << QByteArray() << true;
        QTest::newRow("gap in the later half") << 300000 << 250000 << 3 << QByteArray() << true;
        QTest::newRow("an LF taken early") << 300000 << 30 << 0 << twoInOne << true;
        QTest::newRow("beyond the slot, gap early")
            << SAMPLE_MAX + 5 << 20 << 2 << QByteArray() << true;
        QTest::newRow("beyond the slot, in one piece")
            << SAMPLE_MAX + 5 << -1 << 0 << QByteArray() << false;
        // The later half stops one line short of the slot's end: the rest is read after it.
        QTest::newRow("beyond the slot, an LF taken early")
            << SAMPLE_MAX + 5 << 20 << 0 << twoInOne << false;
    }

    void largeFileSplitByItself()
    {
        QFETCH(int, samples);
        QFETCH(int, gapAt);
        QFETCH(int, gapSeconds);
        QFETCH(QByteArray, inserted);
        QFETCH(bool, unreadable);
        QByteArray bytes = standardHeader(100);
        bytes.reserve(qsizetype(samples) * 90);
        SAMPLE_TYPE s{};
        char buf[SAMPLE_LINE_MAX];
        int shift = 0;
        for (int i = 0; i < samples; ++i) {
            if (i == gapAt) {
                shift = gapSeconds * 10;
                bytes += inserted;
            }
            s.Seq = i;
            s.Time = msToDays((i + shift) * 100.0);
            s.Nirs[0] = float(i % 977);
            s.Acc[1] = float(i % 13);
            if (unreadable && i % 1001 == 500) {
                bytes += "x,y\r\n";
                continue;
            }
            bytes.append(buf, formatSampleLine(buf, s, i % 97 == 0));
        }
        QVERIFY(bytes.size() > 4 << 20);
        const Outcome one = openSplit(bytes, 0, -1);
        const Outcome two = openSplit(bytes, 0, 0);
        QCOMPARE(two.messages, one.messages);
        QCOMPARE(two.headers, one.headers);
        QCOMPARE(two.firstDifferentSample, -1);
        QCOMPARE(two.marks[0], one.marks[0]);
        QCOMPARE(two.lists[0], one.lists[0]);
        QCOMPARE(one.messages.contains(kNoRoom), samples > SAMPLE_MAX);
    }
};

QTEST_GUILESS_MAIN(TestHalves)
#include "test_halves.moc"
