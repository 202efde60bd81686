// JSON Lines helpers of keldra-tool.
#include "tools/keldra-tool/jsonout.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// std::to_chars with no format or precision writes the shortest digits that parse back to exactly
// the same value of T, so a float keeps its own short text (0.1f gives "0.1", not the digits of
// its double widening). NaN and the infinities have no JSON form and become null. The 64-byte
// buffer is above the longest such text for float or double.
template <typename T> QByteArray shortest(T value)
{
    if (!std::isfinite(value))
        return QByteArrayLiteral("null");
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return QByteArray(buf, static_cast<qsizetype>(r.ptr - buf));
}

// The name is inserted with no escaping, so it must hold no quote, backslash or control character;
// every caller here passes a literal key.
QByteArray key(const char *name)
{
    return QByteArray("\"") + name + "\":";
}

// Each element goes through jsonFloat, so it is converted to float before printing; a count of 0
// gives "[]".
template <typename T> QByteArray array(const T *values, int count)
{
    QByteArray out = "[";
    for (int i = 0; i < count; ++i) {
        if (i)
            out += ',';
        out += jsonFloat(values[i]);
    }
    return out + ']';
}

} // namespace

QByteArray jsonFloat(float value)
{
    return shortest(value);
}

QByteArray jsonDouble(double value)
{
    return shortest(value);
}

QByteArray jsonString(const QString &text)
{
    QByteArray out = "\"";
    for (const char c : text.toUtf8()) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(c));
            out += esc;
        } else {
            out += c;
        }
    }
    return out + '"';
}

// With every part in its usual range the quoted text is 25 characters, well inside the 48-byte
// buffer; snprintf cuts anything longer rather than overflowing.
QByteArray jsonDateTime(TDateTime value)
{
    const DateTimeParts p = decodeDateTime(value);
    char buf[48];
    std::snprintf(buf, sizeof buf, "\"%04d-%02d-%02d %02d:%02d:%02d.%03d\"", p.year, p.month, p.day,
                  p.hour, p.minute, p.second, p.msec);
    return buf;
}

QByteArray headerObject(int slot, int window, const DATA_INFO_TYPE &info, const QString &infoLabel)
{
    QByteArray events = "[";
    // Stops at the first -1 or after EVENT_MAX entries, so a full list with no -1 prints EVENT_MAX
    // numbers.
    for (int i = 0; i < EVENT_MAX && EventList[slot][i] != -1; ++i) {
        if (i)
            events += ',';
        events += QByteArray::number(EventList[slot][i]);
    }
    events += ']';
    QByteArray out = "{";
    out += key("slot") + QByteArray::number(slot) + ',';
    out += key("window") + QByteArray::number(window) + ',';
    out += key("DeviceType") + QByteArray::number(info.DeviceType) + ',';
    out += key("Log_Device") + jsonString(deviceName(info)) + ',';
    out += key("NumCH") + QByteArray::number(info.NumCH) + ',';
    out += key("Ex_count") + QByteArray::number(info.Ex_count) + ',';
    out += key("Log_Rate") + QByteArray::number(info.Log_Rate) + ',';
    out += key("Log_FatThick") + jsonDouble(info.Log_FatThick) + ',';
    out += key("Log_Range") + '[' + QByteArray::number(info.Log_Range[0]) + ',' +
           QByteArray::number(info.Log_Range[1]) + "],";
    out += key("Rev2") + (info.Rev2 ? "true" : "false") + ',';
    out += key("Log_start") + jsonDateTime(info.Log_start) + ',';
    out += key("Log_end") + jsonDateTime(info.Log_end) + ',';
    out += key("events") + events + ',';
    out += key("InfoLabel") + jsonString(infoLabel);
    return out + '}';
}

QByteArray sampleObject(const SAMPLE_TYPE &s, bool withBatt)
{
    QByteArray out = "{";
    out += key("Seq") + QByteArray::number(s.Seq) + ',';
    // Time is scaled by MS_PER_DAY and rounded by llround, which takes halves away from zero:
    // 1234.5 becomes 1235.
    out += key("Time_ms") + QByteArray::number(std::llround(s.Time * MS_PER_DAY)) + ',';
    out += key("Status") + QByteArray::number(s.Status) + ',';
    if (withBatt)
        out += key("Batt") + jsonFloat(s.Batt) + ',';
    out += key("Nirs") + array(s.Nirs, 4) + ',';
    out += key("Acc") + array(s.Acc, 3) + ',';
    out += key("Gyr") + array(s.Gyr, 3);
    return out + '}';
}

// Writes by size, so the output does not depend on a terminating NUL. stdout is fully buffered by
// main, so lines appear in blocks, or when main flushes.
void printLine(const QByteArray &object)
{
    std::fwrite(object.constData(), 1, static_cast<size_t>(object.size()), stdout);
    std::fputc('\n', stdout);
}
