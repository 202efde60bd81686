// The recording model of keldra-gen and the writing of its three file forms. The standard
// form is written by the viewer's own writer functions, so it is byte for byte what an upload
// saves.
#include "sim/generator.h"

#include "common/wholefile.h"
#include "files/format.h"
#include "store/store.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

namespace {

// Generates a synthetic recording sample by sample and writes it in one of three line forms.
// generateInto seeds one Random, places the marks for events, errors, gaps and unreadable lines,
// then steps two SensorModels that draw from that same generator. Each position's marks decide
// whether its line is left out, replaced or formatted. Lines collect in a chunk that goes to the
// caller's put function about every megabyte. The two generateFile overloads supply put for a
// QIODevice or for a WholeFile.
constexpr double TWO_PI = 2 * std::numbers::pi;
// Chunk size at which lines are handed to put; the chunk reserves this plus two lines' room, so
// one line past the threshold still fits.
constexpr int FLUSH_BYTES = 1 << 20;

// splitmix64: the same numbers from the same seed on every platform.
class Random
{
public:
    explicit Random(uint64_t seed) : m_state(seed) {}
    // Adds a fixed increment to the state and mixes the sum, so each call yields the next value of
    // the sequence the seed fixes.
    uint64_t next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ULL);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
        return z ^ (z >> 31);
    }
    // Keeps the top 53 bits and scales them by 2^-53, so each result is an exact double below 1.
    double uniform() { return double(next() >> 11) * 0x1.0p-53; } // [0, 1)
    double between(double lo, double hi) { return lo + uniform() * (hi - lo); }
    // n of 0 or less returns 0 without drawing, so such a call does not move the sequence.
    int64_t below(int64_t n) { return n > 0 ? int64_t(next() % uint64_t(n)) : 0; }
    // Sum of uniforms: close enough to a normal deviate for noise, and portable.
    double noise() { return uniform() + uniform() + uniform() + uniform() - 2.0; }

private:
    uint64_t m_state;
};

// One sensor's signals, evolving sample by sample.
class SensorModel
{
public:
    // The five phases and the starting tilt are drawn at construction, so the first and second
    // sensor built from one generator get different signals.
    SensorModel(Random &rng, const GenOptions &o)
        : m_rng(rng), m_rate(o.rate), m_samples(o.samples), m_tau(o.recoveryTau),
          m_constant(o.constantSeries)
    {
        for (double &p : m_phase)
            p = rng.between(0, TWO_PI);
        m_tilt = rng.between(-0.3, 0.3);
    }

    // t is seconds from the start; at rate 100 ms, dt is 0.1 s. The recovery and constant
    // overrides run last, so they replace what the waves wrote.
    void step(int64_t k, SAMPLE_TYPE &s)
    {
        const double t = double(k) * m_rate / 1000.0; // s
        const double dt = m_rate / 1000.0;
        // Slow physiology: breathing-scale and minute-scale waves plus a drifting baseline.
        m_drift += (-m_drift / 120.0) * dt + 0.0004 * std::sqrt(dt) * m_rng.noise();
        const double slow = 0.015 * std::sin(TWO_PI * t / 300.0 + m_phase[0]) +
                            0.004 * std::sin(TWO_PI * t / 12.0 + m_phase[1]) + m_drift;
        const double ox = slow + 0.0004 * m_rng.noise();
        const double dx = -0.4 * slow + 0.003 * std::sin(TWO_PI * t / 450.0 + m_phase[2]) +
                          0.0003 * m_rng.noise();
        s.Nirs[0] = float(ox);
        s.Nirs[1] = float(dx);
        // TOHb is written as the sum of OXHb and DXHb.
        s.Nirs[2] = float(ox + dx);
        // StO2 is stored as a fraction clamped to 0.3 .. 0.95; the reader's value multiplies it by
        // 100.
        s.Nirs[3] = float(std::clamp(0.65 + 0.04 * std::sin(TWO_PI * t / 600.0 + m_phase[3]) +
                                         2.0 * (ox - dx) + 0.002 * m_rng.noise(),
                                     0.3, 0.95));
        // Posture turns slowly; now and then a few seconds of movement.
        if (m_moving <= 0 && m_rng.uniform() < dt / 90.0)
            m_moving = int64_t(m_rng.between(2, 8) / dt);
        // A bout starts with chance dt/90 per still sample, about once per 90 s, and lasts 2 to 8
        // s, e.g. 20 to 80 samples at 100 ms. m_moving keeps counting below zero while still,
        // which the <= 0 test allows for.
        const double shake = m_moving-- > 0 ? 1.0 : 0.0;
        m_tilt += 0.002 * std::sqrt(dt) * m_rng.noise();
        const double pitch = m_tilt + 0.2 * std::sin(TWO_PI * t / 900.0 + m_phase[4]);
        // X and Y follow the pitch as sine and minus cosine, so their combined magnitude stays
        // near 1 G; movement raises the noise.
        s.Acc[0] = float(std::sin(pitch) + (0.005 + 0.3 * shake) * m_rng.noise());
        s.Acc[1] = float(-std::cos(pitch) + (0.005 + 0.3 * shake) * m_rng.noise());
        s.Acc[2] = float(0.03 + (0.005 + 0.2 * shake) * m_rng.noise());
        for (float &g : s.Gyr)
            g = float((0.3 + 40.0 * shake) * m_rng.noise());
        // Falls linearly from 4.15 V by 0.5 V over the recording; the max with 1 keeps zero
        // samples from dividing by zero.
        s.Batt = float(4.15 - 0.5 * double(k) / double(std::max<int64_t>(m_samples, 1)) +
                       0.01 * m_rng.noise());
        if (m_tau > 0)
            recovery(k, s);
        if (m_constant >= 0)
            holdConstant(k, s);
    }

private:
    // Flat, then a dip at recoveryDipAt and its monoexponential recovery.
    void recovery(int64_t k, SAMPLE_TYPE &s)
    {
        // left is 0 before the dip, 1 at it, then shrinks by e every tau seconds. With tau 30 s at
        // 100 ms, 300 samples after the dip left is about 0.37 and OXHb about 0.0100 - 0.0800 x
        // 0.37 = -0.0194.
        const int64_t dip = recoveryDipAt(m_samples);
        const double left = k < dip ? 0.0 : std::exp(-double(k - dip) * m_rate / 1000.0 / m_tau);
        const double ox =
            RECOVERY_OXHB - RECOVERY_OXHB_DEPTH * left + RECOVERY_NIRS_NOISE * m_rng.noise();
        const double dx =
            RECOVERY_DXHB + RECOVERY_DXHB_RISE * left + RECOVERY_NIRS_NOISE * m_rng.noise();
        s.Nirs[0] = float(ox);
        s.Nirs[1] = float(dx);
        s.Nirs[2] = float(ox + dx);
        // Divided by 100 because the sample stores StO2 as a fraction.
        s.Nirs[3] = float(
            (RECOVERY_STO2 - RECOVERY_STO2_DEPTH * left + RECOVERY_STO2_NOISE * m_rng.noise()) /
            100.0);
    }

    // The chosen series keeps its first value.
    void holdConstant(int64_t k, SAMPLE_TYPE &s)
    {
        // Listed in series order 0..9, so m_constant indexes it directly.
        float *fields[10] = {&s.Nirs[0], &s.Nirs[1], &s.Nirs[2], &s.Nirs[3], &s.Acc[0],
                             &s.Acc[1],  &s.Acc[2],  &s.Gyr[0],  &s.Gyr[1],  &s.Gyr[2]};
        // Remembers the value of sample 0, so step must be called first with k = 0.
        if (k == 0)
            m_constantValue = *fields[m_constant];
        *fields[m_constant] = m_constantValue;
    }

    // Shared with placeMarks and the other sensor; every draw advances the sequence for all of
    // them.
    Random &m_rng;
    int m_rate;
    int64_t m_samples;
    double m_tau;
    int m_constant;
    float m_constantValue = 0;
    double m_phase[5];
    double m_drift = 0;
    double m_tilt = 0;
    int64_t m_moving = 0;
};

// Which sample positions carry what: events, errors, left out (gaps), unreadable.
struct Marks
{
    // One byte per sample position; one position can hold several flags.
    std::vector<uint8_t> flags;
    static constexpr uint8_t EVENT = 1, ERROR = 2, GAP = 4, BAD = 8;
};

// Random placements can hit the same position, so fewer distinct positions than asked may be
// marked.
Marks placeMarks(Random &rng, const GenOptions &o)
{
    Marks m;
    m.flags.assign(size_t(o.samples), 0);
    // Draws positions uniformly in from .. samples-1; with samples <= from nothing is marked.
    auto place = [&](int count, uint8_t flag, int64_t from) {
        for (int i = 0; i < count && o.samples > from; ++i)
            m.flags[size_t(from + rng.below(o.samples - from))] |= flag;
    };
    place(o.events, Marks::EVENT, 0);
    // With eventEvery 10 the marks fall on positions 9, 19, 29 and so on.
    for (int64_t k = int64_t(o.eventEvery) - 1; o.eventEvery > 0 && k < o.samples;
         k += o.eventEvery)
        m.flags[size_t(k)] |= Marks::EVENT;
    place(o.errors, Marks::ERROR, 0);
    // A gap: 1 to 5 whole seconds of lines, starting on a whole second, never the first line.
    const int64_t perSecond = std::max<int64_t>(1, 1000 / o.rate);
    for (int g = 0; g < o.gaps && o.samples > 2 * perSecond; ++g) {
        // first is a whole second from 1 to samples/perSecond - 1, which the loop's samples > 2 x
        // perSecond test keeps at least 1; gaps may overlap.
        const int64_t first = perSecond * (1 + rng.below(o.samples / perSecond - 1));
        const int64_t count = perSecond * (1 + rng.below(5));
        // Stops before samples - 1, so the last line is always written.
        for (int64_t k = first; k < std::min(o.samples - 1, first + count); ++k)
            m.flags[size_t(k)] |= Marks::GAP;
    }
    // Starts at position 1, so the first line stays readable.
    place(o.badLines, Marks::BAD, 1);
    return m;
}

// Copies text without its terminator and returns the end, so calls chain; the buffer must have
// room.
char *put(char *p, const char *text)
{
    const size_t n = std::strlen(text);
    std::memcpy(p, text, n);
    return p + n;
}

char *putBytes(char *p, const QByteArray &text)
{
    return putAscii(p, text.constData(), int(text.size()));
}

// Writes year/month/day hour:minute:second.
char *putDateTime(char *p, TDateTime value)
{
    const DateTimeParts d = decodeDateTime(value);
    p = putInt(p, d.year, 4);
    *p++ = '/';
    p = putInt(p, d.month, 0, 2);
    *p++ = '/';
    p = putInt(p, d.day, 0, 2);
    *p++ = ' ';
    p = putInt(p, d.hour, 0, 2);
    *p++ = ':';
    p = putInt(p, d.minute, 0, 2);
    *p++ = ':';
    return putInt(p, d.second, 0, 2);
}

// Comma cells from cell `from` up to (not including) cell `to`.
char *skipCells(char *p, int from, int to)
{
    // One comma per cell passed over: 9 .. 15 gives six.
    for (int i = from; i < to; ++i)
        *p++ = ',';
    return p;
}

// The short and two-channel headers are built here in a buffer of 4096 bytes plus twice the device
// names' length.
QByteArray headerOf(const GenOptions &o, const DATA_INFO_TYPE &info)
{
    if (o.form == FileForm::Standard)
        return formatHeaderLines(info);
    std::vector<char> buf(4096 + 2 * size_t(o.device.size() + o.device2.size()));
    char *p = buf.data();
    p = putBytes(put(p, "S/N,"), o.device);
    p = putInt(put(p, ",RATE,"), o.rate);
    p = putFixed(put(p, ",TH,"), o.fat, 4, 1);
    const bool two = o.form == FileForm::TwoChannel;
    // The two-channel header puts the second sensor's S/N and TH on the same line after empty
    // cells.
    if (two) {
        p = putInt(put(p, ",RANGE,"), o.accRange);
        p = putInt(put(p, ","), o.gyrRange);
        p = putBytes(put(skipCells(p, 9, 15), ",S/N,"), o.device2);
        p = putFixed(put(p, ",TH,"), o.fat2, 4, 1);
    }
    p = put(p, LINE_END);
    // In the two-channel form the START and END keys end in a space, and each repeats after 15
    // empty cells for the second sensor.
    const char *keys[] = {two ? "START " : "START,", two ? "END " : "END,"};
    const TDateTime times[] = {info.Log_start, info.Log_end};
    for (int i = 0; i < 2; ++i) {
        p = putDateTime(put(p, keys[i]), times[i]);
        if (two)
            p = putDateTime(put(skipCells(p, 0, 15), keys[i]), times[i]);
        p = put(p, LINE_END);
    }
    p = put(p, two ? ",,CH1,,,,,,,,,,,,,,,CH2\r\n" : ",,CH1\r\n");
    // TITLE_LINE, a comma, then TITLE_LINE without its first nine characters.
    if (two)
        p = put(put(put(put(p, TITLE_LINE), ","), TITLE_LINE + 9), LINE_END);
    else
        p = put(p, "TIME,SEQ,BATT[V],EVENT,ERROR,TOHb[mM],StO2[%]\r\n");
    return QByteArray(buf.data(), p - buf.data());
}

// Cells 15 to 27 of a two-channel line: the second sensor's standard cells from BATT on.
char *putSecondChannel(char *p, const SAMPLE_TYPE &s)
{
    // Formats the second sample as a standard line without an event and copies it from its second
    // comma up to CR LF, so the copy starts with a comma and continues the first channel's line.
    char line[SAMPLE_LINE_MAX];
    const int n = formatSampleLine(line, s, false);
    const char *batt = static_cast<const char *>(std::memchr(line, ',', size_t(n)));
    batt = static_cast<const char *>(std::memchr(batt + 1, ',', size_t(line + n - batt - 1)));
    const int length = int(line + n - batt) - 2; // without CR LF
    std::memcpy(p, batt, size_t(length));
    return p + length;
}

// Returns the length written to out, which must hold two standard lines for the two-channel form.
int sampleLineOf(const GenOptions &o, const SAMPLE_TYPE &s, const SAMPLE_TYPE &s2, bool event,
                 char *out)
{
    if (o.form == FileForm::Standard)
        return formatSampleLine(out, s, event);
    if (o.form == FileForm::TwoChannel) {
        // The first channel's standard line without CR LF, then the second channel's cells and
        // LINE_END.
        const int first = formatSampleLine(out, s, event) - 2; // without its CR LF
        return int(put(putSecondChannel(out + first, s2), LINE_END) - out);
    }
    // Short form: time of day, SEQ, BATT, S1 in EVENT when marked, E in ERROR when the device
    // error bit is set, then TOHb and StO2 in percent.
    char *p = out;
    const int64_t ms = timeOfDayMs(s.Time);
    // For 34,215,000 ms this gives 09:30:15.
    p = putInt(p, ms / 3600000, 2);
    p = putInt(put(p, ":"), ms / 60000 % 60, 2);
    p = putInt(put(p, ":"), ms / 1000 % 60, 2);
    p = putInt(put(p, ","), s.Seq);
    p = putFixed(put(p, ","), s.Batt, 3, 1);
    p = put(p, event ? ",S1," : ",,");
    if (s.Status & STATUS_DEVICE_ERROR)
        *p++ = 'E';
    p = putFixed(put(p, ","), s.Nirs[2], 7, 4);
    p = putFixed(put(p, ","), double(s.Nirs[3]) * 100.0, 6, 2);
    return int(put(p, LINE_END) - out);
}

// put gets each full chunk and then the last; when it returns false, generation stops and returns
// false.
template <typename Put> bool generateInto(const GenOptions &o, Put put)
{
    Random rng(o.seed);
    const Marks marks = placeMarks(rng, o);
    // Marks are drawn first, then both sensors are built, then each sample steps first before
    // second; this order fixes every value for a seed.
    SensorModel first(rng, o), second(rng, o);

    DATA_INFO_TYPE info{};
    setDeviceName(info, QString::fromLatin1(o.device));
    info.Log_Rate = o.rate;
    info.Log_FatThick = o.fat;
    info.Log_Range[0] = o.accRange;
    info.Log_Range[1] = o.gyrRange;
    info.Log_start = encodeDateTime(o.start);
    // The time of the last sample position; zero samples gives the start itself.
    info.Log_end = info.Log_start + msToDays(double(std::max<int64_t>(o.samples - 1, 0)) * o.rate);
    QByteArray chunk = headerOf(o, info);
    chunk.reserve(FLUSH_BYTES + 2 * SAMPLE_LINE_MAX);

    char line[2 * SAMPLE_LINE_MAX];
    SAMPLE_TYPE s{}, s2{};
    for (int64_t k = 0; k < o.samples; ++k) {
        s.Time = s2.Time = msToDays(double(k) * o.rate);
        s.Seq = s2.Seq = int32_t(k);
        // Both sensors step on every position, gapped ones included, so the draws do not depend on
        // which lines are written.
        first.step(k, s);
        second.step(k, s2);
        const uint8_t f = marks.flags[size_t(k)];
        // The ERROR mark sets the first channel's status only; the second's is always 0.
        s.Status = f & Marks::ERROR ? STATUS_DEVICE_ERROR : 0;
        s2.Status = 0;
        // Nothing is written, so TIME and SEQ jump ahead at the next line.
        if (f & Marks::GAP)
            continue;
        if (f & Marks::BAD)
            chunk += QByteArray::number(k) + ",unreadable\r\n";
        else
            chunk.append(line, sampleLineOf(o, s, s2, f & Marks::EVENT, line));
        if (chunk.size() >= FLUSH_BYTES) {
            if (!put(chunk))
                return false;
            chunk.resize(0);
        }
    }
    // The last chunk, possibly short; with zero samples it holds just the header.
    return put(chunk);
}

} // namespace

bool generateFile(const GenOptions &options, QIODevice &out)
{
    // Succeeds only when every chunk is written whole.
    return generateInto(options, [&](const QByteArray &b) { return out.write(b) == b.size(); });
}

bool generateFile(const GenOptions &options, const QString &path, QString *why)
{
    // The WholeFile is committed only after every chunk is written; any failure cancels it, and
    // why receives its error text.
    WholeFile file(path);
    if (file.open() && generateInto(options, [&](const QByteArray &b) { return file.write(b); }) &&
        file.commit())
        return true;
    file.cancel();
    if (why)
        *why = file.errorString();
    return false;
}
