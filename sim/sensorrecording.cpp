// Encoding a sensor's recording into its packets and frames.
#include "sim/sensorrecording.h"
#include "device/protocol.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace {

void put16(QByteArray &p, int at, uint16_t v)
{
    // Big-endian: 0x1234 is stored as 0x12 at at, then 0x34 at at + 1. The caller keeps at + 1
    // inside the packet.
    p[at] = char(v >> 8);
    p[at + 1] = char(v & 0xFF);
}

void put32(QByteArray &p, int at, uint32_t v)
{
    // Most significant byte first: 0x01020304 becomes the bytes 01 02 03 04.
    for (int i = 0; i < 4; ++i)
        p[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
}

void putSingle(QByteArray &p, int at, float v)
{
    // The float's bit pattern is sent as a big-endian 32-bit word.
    put32(p, at, std::bit_cast<uint32_t>(v));
}

char bcd(int v)
{
    // Packed BCD of a value from 0 to 99: 45 becomes 0x45.
    return char(((v / 10) << 4) | (v % 10));
}

template <int N> int nearestCode(const int32_t (&table)[N], int value)
{
    // Only a strictly smaller distance replaces the best, so a tie keeps the earlier code; with
    // the table {10, 20}, a value of 15 gives code 0.
    int best = 0;
    for (int i = 1; i < N; ++i) {
        if (std::abs(table[i] - value) < std::abs(table[best] - value))
            best = i;
    }
    return best;
}

int16_t motionCounts(float value, int fullScale)
{
    // The value is scaled against fullScale and rounded; for example 0.5 with a fullScale of 2
    // gives a quarter of MOTION_FULL_SCALE_COUNTS. Out-of-range results saturate at the int16_t
    // limits instead of wrapping.
    const double counts = std::round(value * MOTION_FULL_SCALE_COUNTS / fullScale);
    return int16_t(std::clamp(counts, -32768.0, 32767.0));
}

} // namespace

QByteArray encodeHeaderPacket(const SensorRecording &rec)
{
    // Fields are written at fixed offsets into a zeroed packet, so every byte not written here (0,
    // 9 to 12, 21, 25) stays zero.
    QByteArray p(PACKET_SIZE, '\0');
    put16(p, 1, HEADER_MAGIC);
    put16(p, 3, uint16_t(rec.rateCode));
    putSingle(p, 5, rec.fatThick);
    // This is the announced count, not the number of samples, so the header may promise more or
    // fewer records than are held.
    put32(p, 13, uint32_t(rec.announcedCount()));
    put16(p, 17, uint16_t(rec.accCode));
    put16(p, 19, uint16_t(rec.gyroCode));
    // Only the last two digits of the year are kept: 2024 is stored as 0x24.
    p[22] = bcd(rec.start.year % 100);
    p[23] = bcd(rec.start.month);
    p[24] = bcd(rec.start.day);
    p[26] = bcd(rec.start.hour);
    p[27] = bcd(rec.start.minute);
    p[28] = bcd(rec.start.second);
    return p;
}

QByteArray encodeDataPacket(const SensorSample &s)
{
    QByteArray p(PACKET_SIZE, '\0');
    put16(p, 1, s.battery);
    put16(p, 3, s.status);
    putSingle(p, 5, s.oxy);
    putSingle(p, 9, s.deoxy);
    putSingle(p, 13, s.sto2);
    for (int i = 0; i < 3; ++i) {
        // Signed counts travel as two's complement through the uint16_t cast; acc takes bytes 17
        // to 22 and gyr bytes 23 to 28.
        put16(p, 17 + 2 * i, uint16_t(s.acc[i]));
        put16(p, 23 + 2 * i, uint16_t(s.gyr[i]));
    }
    return p;
}

void appendFrame(QByteArray &out, const QByteArray &packet, bool escapeAll)
{
    out.append(char(FRAME_START));
    for (const char c : packet) {
        const auto b = uint8_t(c);
        const bool framing = b == FRAME_START || b == FRAME_ESCAPE || b == FRAME_END;
        // 0x5B..0x5D cannot travel escaped: their escaped form is a framing byte.
        const auto x = uint8_t(b ^ FRAME_XOR);
        const bool escapable = x != FRAME_START && x != FRAME_ESCAPE && x != FRAME_END;
        // Without escapeAll only framing bytes grow to two bytes; with it, every escapable byte
        // does.
        if (framing || (escapeAll && escapable)) {
            out.append(char(FRAME_ESCAPE));
            out.append(char(b ^ FRAME_XOR));
        } else {
            out.append(c);
        }
    }
    out.append(char(FRAME_END));
}

QByteArray encodeStream(const SensorRecording &rec, bool escapeAll)
{
    QByteArray out;
    const int32_t count = rec.announcedCount();
    // The reservation is only a size hint for count + 1 frames, widened before the multiply; the
    // appends grow the buffer beyond it if needed.
    out.reserve(qsizetype(count + 1) * (escapeAll ? 60 : 33));
    appendFrame(out, encodeHeaderPacket(rec), escapeAll);
    // Samples are reused in the same modulo order as the live stream in SensorModel, and none are
    // sent when no samples are held.
    for (int32_t i = 0; i < count && !rec.samples.isEmpty(); ++i)
        appendFrame(out, encodeDataPacket(rec.samples[i % rec.samples.size()]), escapeAll);
    return out;
}

SensorRecording recordingFromStore(const DATA_INFO_TYPE &info, int slot)
{
    SensorRecording rec;
    rec.rateCode = nearestCode(RATE_TABLE_MS, info.Log_Rate);
    rec.fatThick = float(info.Log_FatThick);
    // Without Rev2 the motion codes stay 0.
    rec.accCode = info.Rev2 ? nearestCode(ACC_TABLE_G, info.Log_Range[0]) : 0;
    rec.gyroCode = info.Rev2 ? nearestCode(GYRO_TABLE_DPS, info.Log_Range[1]) : 0;
    rec.start = decodeDateTime(info.Log_start);
    // The scales are taken from the table entries of the chosen codes, so the counts are relative
    // to the ranges the header announces.
    const int accScale = ACC_TABLE_G[rec.accCode];
    const int gyrScale = GYRO_TABLE_DPS[rec.gyroCode];
    rec.samples.resize(info.Ex_count);
    // Every mark, those beyond the event list too, walked alongside the samples.
    const QList<int32_t> marks = EventMarks(slot, info.Ex_count);
    auto mark = marks.cbegin();
    // The mark iterator advances only when the current sample index equals the next mark, so marks
    // are matched in list order.
    for (int32_t i = 0; i < info.Ex_count; ++i) {
        const SAMPLE_TYPE &src = SampleData[slot][i];
        SensorSample &s = rec.samples[i];
        // Volts are converted to counts, rounded, and clamped to 0..65535.
        s.battery =
            uint16_t(std::clamp(std::lround(src.Batt / BATTERY_VOLTS_PER_COUNT), 0L, 65535L));
        // A file's "E" cell (read as STATUS_FILE_ERROR) was the sensor's error bit.
        s.status =
            (src.Status & (STATUS_DEVICE_ERROR | STATUS_FILE_ERROR)) ? STATUS_DEVICE_ERROR : 0;
        // The blank bit is copied as it is; all other stored status bits are dropped.
        s.status |= uint16_t(src.Status & STATUS_BLANK);
        if (mark != marks.cend() && *mark == i) {
            s.status |= STATUS_EVENT_MARK;
            ++mark;
        }
        // Nirs[2] is not carried; oxy, deoxy and sto2 come from indices 0, 1 and 3.
        s.oxy = src.Nirs[0];
        s.deoxy = src.Nirs[1];
        s.sto2 = src.Nirs[3];
        for (int k = 0; k < 3; ++k) {
            s.acc[k] = motionCounts(src.Acc[k], accScale);
            s.gyr[k] = motionCounts(src.Gyr[k], gyrScale);
        }
    }
    return rec;
}

SensorRecording generateRecording(int count, int rateCode, bool marks)
{
    SensorRecording rec;
    // Fixed motion codes are used, and fatThick and start keep their defaults.
    rec.rateCode = rateCode;
    rec.accCode = 1;
    rec.gyroCode = 2;
    rec.samples.resize(count);
    for (int i = 0; i < count; ++i) {
        SensorSample &s = rec.samples[i];
        const double t = i * 0.01;
        // The battery value falls from 1100 to 1051 and repeats every 50 samples; marks fall on
        // samples 99, 199 and so on.
        s.battery = uint16_t(1100 - i % 50);
        s.status = marks && i % 100 == 99 ? STATUS_EVENT_MARK : 0;
        s.oxy = float(0.05 * std::sin(t));
        s.deoxy = float(0.02 * std::cos(t * 0.7));
        s.sto2 = float(0.65 + 0.05 * std::sin(t * 0.3));
        for (int k = 0; k < 3; ++k) {
            s.acc[k] = int16_t(8000 * std::sin(t + k));
            s.gyr[k] = int16_t(4000 * std::cos(t * 1.3 + k));
        }
    }
    return rec;
}

void setEventMarks(SensorRecording &rec, int every)
{
    for (qsizetype i = 0; i < rec.samples.size(); ++i) {
        uint16_t &status = rec.samples[i].status;
        // The mark is cleared first, so a second call replaces the marks instead of adding to
        // them. every 3 on 7 samples marks indices 2 and 5; every 0 or below leaves none.
        status &= uint16_t(~STATUS_EVENT_MARK);
        if (every > 0 && (i + 1) % every == 0)
            status |= STATUS_EVENT_MARK;
    }
}
