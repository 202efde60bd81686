// The EDF+ writer: header, one annotation list per data record, the signals as 16-bit
// little-endian integers.
#include "export/edf.h"
#include "common/wholefile.h"

#include <QMap>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace {

constexpr int DIGITAL_MIN = -32768;
constexpr int DIGITAL_MAX = 32767;
constexpr int FIELD_NUMBER = 8;
constexpr qint64 WRITE_CHUNK = 1 << 20;

QByteArray field(const QByteArray &text, int width)
{
    QByteArray out = text.left(width);
    out.append(QByteArray(width - out.size(), ' '));
    return out;
}

// Printable ASCII only; blanks become "_" where EDF+ separates subfields by blanks.
QByteArray ascii(const QString &text, bool subfield)
{
    QByteArray out;
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        if (subfield && u == ' ')
            out += '_';
        else
            out += (u >= 32 && u <= 126) ? char(u) : '?';
    }
    return out.isEmpty() && subfield ? QByteArray("X") : out;
}

// Seconds written as EDF+ onsets are: no exponent, no trailing zeros.
QByteArray seconds(qint64 ms)
{
    QByteArray s = QByteArray::number(ms / 1000);
    if (const qint64 rest = ms % 1000; rest != 0) {
        QByteArray frac = QByteArray::number(rest).rightJustified(3, '0');
        while (frac.endsWith('0'))
            frac.chop(1);
        s += '.' + frac;
    }
    return s;
}

QByteArray tal(qint64 onsetMs, qint64 durationMs, const QString &text)
{
    QByteArray t = '+' + seconds(onsetMs);
    if (durationMs > 0)
        t += '\x15' + seconds(durationMs);
    t += '\x14' + ascii(text, false) + '\x14';
    t += '\0';
    return t;
}

QByteArray timekeeping(qint64 onsetMs)
{
    QByteArray t = '+' + seconds(onsetMs) + "\x14\x14";
    t += '\0';
    return t;
}

struct Signal
{
    int channel;
    Series series;
    QByteArray label, unit;
    EdfRange range;
    double min = 0, scale = 1; // digital = round((value - min) * scale) + DIGITAL_MIN
};

const char *const MONTHS[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                              "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

QByteArray twoDigits(int v)
{
    return QByteArray::number(v % 100).rightJustified(2, '0');
}

// EDF+ takes two-digit years with 1985 as the clipping date, so 1985-2084 only; for any other
// year the startdate field holds "yy" and only the recording field's Startdate gives the date.
constexpr int TWO_DIGIT_YEAR_FIRST = 1985, TWO_DIGIT_YEAR_LAST = 2084;
QByteArray startdateField(const DateTimeParts &start)
{
    const bool twoDigit = start.year >= TWO_DIGIT_YEAR_FIRST && start.year <= TWO_DIGIT_YEAR_LAST;
    return twoDigits(start.day) + '.' + twoDigits(start.month) + '.' +
           (twoDigit ? twoDigits(start.year) : QByteArray("yy"));
}

// The signal's transducer field: the fat thickness at its sensor and the sensor's name.
QByteArray transducer(const DATA_INFO_TYPE &info)
{
    return "fat thickness " + QByteArray::number(info.Log_FatThick, 'f', 1) + " mm " +
           ascii(deviceName(info), false);
}

} // namespace

EdfRange edfRange(double lo, double hi)
{
    EdfRange r;
    if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi)
        return r;
    if (lo == hi) {
        lo -= 1;
        hi += 1;
    }
    auto text = [](double v, bool up, QByteArray *out) {
        for (int d = 6; d >= 0; --d) {
            const double p = std::pow(10.0, d);
            const double rounded = (up ? std::ceil(v * p) : std::floor(v * p)) / p;
            QByteArray s = QByteArray::number(rounded, 'f', d);
            if (s == "-0" || (s.startsWith("-0.") && s.count('0') == s.size() - 2))
                s = s.mid(1); // no negative zero
            if (s.size() <= FIELD_NUMBER) {
                *out = s;
                return true;
            }
        }
        return false;
    };
    r.ok = text(lo, false, &r.min) && text(hi, true, &r.max) && r.min.toDouble() < r.max.toDouble();
    return r;
}

namespace {

// Calls loop with series as a compile-time constant (a std::integral_constant), so that a
// loop over the samples reads its field directly instead of switching on every sample.
template <typename Loop> decltype(auto) withSeries(Series series, Loop loop)
{
    using S = Series;
    switch (series) {
    case S::OXHb:
        return loop(std::integral_constant<S, S::OXHb>{});
    case S::DXHb:
        return loop(std::integral_constant<S, S::DXHb>{});
    case S::TOHb:
        return loop(std::integral_constant<S, S::TOHb>{});
    case S::StO2:
        return loop(std::integral_constant<S, S::StO2>{});
    case S::AccX:
        return loop(std::integral_constant<S, S::AccX>{});
    case S::AccY:
        return loop(std::integral_constant<S, S::AccY>{});
    case S::AccZ:
        return loop(std::integral_constant<S, S::AccZ>{});
    case S::GyrX:
        return loop(std::integral_constant<S, S::GyrX>{});
    case S::GyrY:
        return loop(std::integral_constant<S, S::GyrY>{});
    case S::GyrZ:
        return loop(std::integral_constant<S, S::GyrZ>{});
    case S::Batt:
        break;
    }
    return loop(std::integral_constant<S, S::Batt>{});
}

// The range of series over count samples; not ok when a value is not a number.
EdfRange dataRange(const SAMPLE_TYPE *samples, int count, Series series)
{
    return withSeries(series, [samples, count](auto constant) {
        double lo = std::numeric_limits<double>::infinity();
        double hi = -lo;
        for (int i = 0; i < count; ++i) {
            const double v = seriesValue(samples[i], constant);
            if (std::isnan(v)) { // no EDF value stands for it: refused as an infinity is
                lo = v;
                break;
            }
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        return edfRange(lo, hi);
    });
}

// count samples of signal from samples[first] at p as 16-bit little-endian integers; the end.
char *putSamples(char *p, const SAMPLE_TYPE *samples, int first, int count, const Signal &signal)
{
    const double min = signal.min, scale = signal.scale;
    return withSeries(signal.series, [=](auto constant) mutable {
        for (int i = first; i < first + count; ++i) {
            const double v = seriesValue(samples[i], constant);
            const long d = std::lround((v - min) * scale) + DIGITAL_MIN;
            const auto digital = uint16_t(std::clamp<long>(d, DIGITAL_MIN, DIGITAL_MAX));
            *p++ = char(digital & 0xff);
            *p++ = char(digital >> 8);
        }
        return p;
    });
}

// Writes one recording: its signals and their ranges, the size of a data record, the
// annotations by record, the header, then the records in chunks.
class EdfWriter
{
public:
    EdfWriter(const ExportRecording &recording, const ExportProgress &progress)
        : m_r(recording), m_progress(progress), m_two(recording.channels.size() > 1)
    {
    }

    // An empty string on success, else why not.
    QString write(const QString &path);

private:
    QString collectSignals();
    void planRecords();
    void collectNotes();
    QByteArray header() const;
    QByteArray mainHeader() const;
    QByteArray signalHeaders() const;
    QString writeRecords(WholeFile &file) const;
    char *fillRecord(int rec, char *p) const;

    const ExportRecording &m_r;
    const ExportProgress &m_progress;
    const bool m_two;
    QList<Signal> m_signals;
    int m_perRecord = 1; // samples of each signal in a data record
    int m_records = 0;
    qint64 m_recordMs = 0;
    QMap<int, QByteArray> m_notes; // annotations beyond the time-keeping one, by record
    int m_noteSamples = 0;         // 2-byte samples of the annotation signal in a record
};

QString EdfWriter::write(const QString &path)
{
    if (const QString problem = recordingProblem(m_r); !problem.isEmpty())
        return problem;
    if (const QString problem = collectSignals(); !problem.isEmpty())
        return problem;
    planRecords();
    collectNotes();
    WholeFile file(path);
    file.setSources(m_r.sources);
    if (!file.open() || !file.write(header()))
        return file.errorString();
    if (const QString problem = writeRecords(file); !problem.isEmpty())
        return problem;
    if (!file.commit())
        return file.errorString();
    return {};
}

QString EdfWriter::collectSignals()
{
    for (int c = 0; c < m_r.channels.size(); ++c) {
        for (const SeriesInfo &s : seriesOf(*m_r.channels[c].info)) {
            Signal sig{c, s.series,
                       (m_two ? QByteArray("CH") + QByteArray::number(c + 1) + ' ' : "") + s.label,
                       s.unit, dataRange(m_r.channels[c].samples, m_r.count, s.series)};
            if (!sig.range.ok)
                return QStringLiteral(
                           "The series %1 cannot be written to EDF (value out of range).")
                    .arg(QLatin1String(sig.label));
            sig.min = sig.range.min.toDouble();
            sig.scale = double(DIGITAL_MAX - DIGITAL_MIN) / (sig.range.max.toDouble() - sig.min);
            m_signals.append(sig);
        }
    }
    return {};
}

// Data records: up to one second each, dividing the recording evenly.
void EdfWriter::planRecords()
{
    const int perSecond =
        m_r.intervalMs <= 1000 && 1000 % m_r.intervalMs == 0 ? 1000 / m_r.intervalMs : 1;
    m_perRecord = perSecond;
    while (m_r.count % m_perRecord != 0)
        --m_perRecord;
    m_records = m_r.count / m_perRecord;
    m_recordMs = qint64(m_perRecord) * m_r.intervalMs;
}

void EdfWriter::collectNotes()
{
    for (int c = 0; c < m_r.channels.size(); ++c) {
        const QString suffix = m_two ? QStringLiteral(" CH%1").arg(c + 1) : QString();
        for (int32_t e : m_r.channels[c].events)
            m_notes[e / m_perRecord] +=
                tal(qint64(e) * m_r.intervalMs, 0, QStringLiteral("Event") + suffix);
        for (const SampleRun &run : unmeasuredRuns(m_r, c))
            m_notes[run.first / m_perRecord] +=
                tal(qint64(run.first) * m_r.intervalMs, qint64(run.count) * m_r.intervalMs,
                    runLabel(run.kind) + suffix);
    }
    // The longest time-keeping list: the last onset's whole seconds and three decimals.
    const qsizetype keeping =
        timekeeping(qint64(m_records - 1) * m_recordMs / 1000 * 1000 + 1).size();
    qsizetype noteBytes = keeping;
    for (const QByteArray &n : m_notes)
        noteBytes = std::max(noteBytes, keeping + n.size());
    m_noteSamples = int((noteBytes + 1) / 2);
}

QByteArray EdfWriter::header() const
{
    return mainHeader() + signalHeaders();
}

// The first 256 bytes: patient, recording, start, sizes.
QByteArray EdfWriter::mainHeader() const
{
    const int ns = int(m_signals.size()) + 1;
    const DateTimeParts start = decodeDateTime(m_r.channels[0].info->Log_start);
    QStringList serials, devices;
    for (const ExportChannel &c : m_r.channels) {
        serials << serialNumber(*c.info);
        devices << deviceName(*c.info);
    }
    QByteArray header;
    header += field("0", 8);
    header += field(ascii(serials.join(QLatin1Char('+')), true) + " X X X", 80);
    header += field("Startdate " + twoDigits(start.day) + '-' +
                        MONTHS[std::clamp(start.month, 1, 12) - 1] + '-' +
                        QByteArray::number(start.year).rightJustified(4, '0') + " X X " +
                        ascii(devices.join(QLatin1Char('+')), true),
                    80);
    header += startdateField(start);
    header += twoDigits(start.hour) + '.' + twoDigits(start.minute) + '.' + twoDigits(start.second);
    header += field(QByteArray::number(256 * (ns + 1)), 8);
    header += field("EDF+C", 44);
    header += field(QByteArray::number(m_records), 8);
    header += field(seconds(m_recordMs), 8);
    header += field(QByteArray::number(ns), 4);
    return header;
}

// 256 bytes per signal, field by field: each field of every data signal, then the annotation
// signal's.
QByteArray EdfWriter::signalHeaders() const
{
    QByteArray header;
    auto each = [&](auto text, int width, const QByteArray &annotations) {
        for (const Signal &s : m_signals)
            header += field(text(s), width);
        header += field(annotations, width);
    };
    const QByteArray digitalMin = QByteArray::number(DIGITAL_MIN);
    const QByteArray digitalMax = QByteArray::number(DIGITAL_MAX);
    each([](const Signal &s) { return s.label; }, 16, "EDF Annotations");
    each([this](const Signal &s) { return transducer(*m_r.channels[s.channel].info); }, 80, "");
    each([](const Signal &s) { return s.unit; }, 8, "");
    each([](const Signal &s) { return s.range.min; }, 8, "-1");
    each([](const Signal &s) { return s.range.max; }, 8, "1");
    each([&](const Signal &) { return digitalMin; }, 8, digitalMin);
    each([&](const Signal &) { return digitalMax; }, 8, digitalMax);
    each([](const Signal &) { return QByteArray(); }, 80, "");
    each([this](const Signal &) { return QByteArray::number(m_perRecord); }, 8,
         QByteArray::number(m_noteSamples));
    each([](const Signal &) { return QByteArray(); }, 32, "");
    return header;
}

QString EdfWriter::writeRecords(WholeFile &file) const
{
    const qsizetype recordBytes = qsizetype(m_signals.size()) * m_perRecord * 2 + m_noteSamples * 2;
    // Whole records into a buffer of about WRITE_CHUNK bytes, then to the file.
    const int perChunk = int(std::max<qint64>(1, WRITE_CHUNK / recordBytes));
    QByteArray chunk(qsizetype(perChunk) * recordBytes, '\0');
    for (int rec = 0; rec < m_records;) {
        const int end = std::min(m_records, rec + perChunk);
        char *p = chunk.data();
        for (; rec < end; ++rec) {
            p = fillRecord(rec, p);
            if (!p)
                return QStringLiteral("The EDF annotations do not fit their record.");
        }
        const qint64 bytes = p - chunk.constData();
        if (!file.write(chunk.constData(), bytes))
            return file.errorString();
        if (m_progress)
            m_progress(double(rec) / m_records);
    }
    return {};
}

// Writes data record rec at p; the end of the record, or nullptr when its annotations do not
// fit.
char *EdfWriter::fillRecord(int rec, char *p) const
{
    for (const Signal &s : m_signals)
        p = putSamples(p, m_r.channels[s.channel].samples, rec * m_perRecord, m_perRecord, s);
    QByteArray note = timekeeping(qint64(rec) * m_recordMs);
    if (const auto n = m_notes.constFind(rec); n != m_notes.constEnd())
        note += *n;
    if (note.size() > m_noteSamples * 2)
        return nullptr;
    std::memcpy(p, note.constData(), size_t(note.size()));
    std::memset(p + note.size(), 0, size_t(m_noteSamples * 2 - note.size()));
    return p + m_noteSamples * 2;
}

} // namespace

QString writeEdf(const ExportRecording &recording, const QString &path,
                 const ExportProgress &progress)
{
    return EdfWriter(recording, progress).write(path);
}
