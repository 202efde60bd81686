// The exports read back by the project's own checks, for the tests and the exporters' fuzz
// target: EDF+ by its header and record arithmetic, its values within one step and its
// annotations; SNIRF through the HDF5 library, every dataset read back and compared with the
// recording. Each returns an empty string when the file is right, else what is wrong.
#pragma once

#include "export/recording.h"
#include "export/snirf.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <hdf5.h>
#include <limits>
#include <vector>

namespace exportchecks {

// Reads a fixed-width header field as Latin-1 and trims its space padding. Past the end of the
// array, mid returns what remains, possibly nothing.
inline QString fieldText(const QByteArray &b, qsizetype at, int width)
{
    return QString::fromLatin1(b.mid(at, width)).trimmed();
}

// The start date as EDF+ writes it: two-digit years for 1985-2084 only, "yy" otherwise.
inline QString edfStartdate(const DateTimeParts &d)
{
    const bool two = d.year >= 1985 && d.year <= 2084;
    // For example, day 7 of month 3 in 2024 gives 07.03.24, while the year 2090 gives 07.03.yy.
    return QStringLiteral("%1.%2.%3")
        .arg(d.day, 2, 10, QLatin1Char('0'))
        .arg(d.month, 2, 10, QLatin1Char('0'))
        .arg(two ? QStringLiteral("%1").arg(d.year % 100, 2, 10, QLatin1Char('0'))
                 : QStringLiteral("yy"));
}

inline QString checkEdf(const QByteArray &b, const ExportRecording &r)
{
    // The version field is 0 padded with spaces to eight bytes, and the fixed 256-byte header must
    // be printable ASCII throughout.
    if (b.size() < 256 || !b.startsWith("0       "))
        return QStringLiteral("no EDF header");
    for (char c : b.left(256)) {
        if (c < 32 || c > 126)
            return QStringLiteral("header byte outside printable ASCII");
    }
    // ns counts the data signals plus one annotation signal. Series are gathered channel by
    // channel in seriesOf order, with channelOf noting each one's channel, so signal i is
    // series[i].
    const int ns = fieldText(b, 252, 4).toInt();
    QList<SeriesInfo> series;
    QList<int> channelOf;
    for (int c = 0; c < r.channels.size(); ++c) {
        for (const SeriesInfo &s : seriesOf(*r.channels[c].info)) {
            series << s;
            channelOf << c;
        }
    }
    if (ns != series.size() + 1)
        return QStringLiteral("%1 signals for %2 series").arg(ns).arg(series.size());
    // The header is 256 bytes plus 256 per signal, e.g. 7 signals give 2048 bytes. Both the length
    // field and the array must cover it.
    const qsizetype headerBytes = 256 * qsizetype(ns + 1);
    if (fieldText(b, 184, 8).toLongLong() != headerBytes || b.size() < headerBytes)
        return QStringLiteral("header length");
    for (char c : b.left(headerBytes)) {
        if (c < 32 || c > 126)
            return QStringLiteral("signal header byte outside printable ASCII");
    }
    if (!fieldText(b, 192, 44).startsWith(QLatin1String("EDF+C")))
        return QStringLiteral("not EDF+C");
    // The start date and time are taken from the first channel only.
    const DateTimeParts start = decodeDateTime(r.channels[0].info->Log_start);
    if (fieldText(b, 168, 8) != edfStartdate(start))
        return QStringLiteral("startdate %1").arg(fieldText(b, 168, 8));
    static const char *const months[] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                         "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
    // The recording field must begin with Startdate dd-MMM-yyyy and a space. The month is clamped
    // to 1..12, so even an out-of-range month indexes the table.
    const QString startdate = QStringLiteral("Startdate %1-%2-%3 ")
                                  .arg(start.day, 2, 10, QLatin1Char('0'))
                                  .arg(QLatin1String(months[std::clamp(start.month, 1, 12) - 1]))
                                  .arg(start.year, 4, 10, QLatin1Char('0'));
    if (!QString::fromLatin1(b.mid(88, 80)).startsWith(startdate))
        return QStringLiteral("recording field %1").arg(fieldText(b, 88, 80));
    // Signal headers are stored field by field, each field holding ns entries of its width. For
    // example, with ns 7, signal 2's physical minimum (offset 104, width 8) starts at 256 + 728 +
    // 16 = 1000.
    auto signalField = [&](int offset, int width, int i) {
        return fieldText(b, 256 + qsizetype(offset) * ns + qsizetype(i) * width, width);
    };
    qsizetype recordBytes = 0;
    QList<int> perRecord;
    QList<double> pmin, pmax;
    for (int i = 0; i < ns; ++i) {
        perRecord << signalField(216, 8, i).toInt();
        pmin << signalField(104, 8, i).toDouble();
        pmax << signalField(112, 8, i).toDouble();
        recordBytes += 2 * qsizetype(perRecord.back());
        // Every signal, the annotation one included, must span the full 16-bit digital range, with
        // a physical minimum below its maximum. The negated test also rejects NaN.
        if (signalField(120, 8, i) != QLatin1String("-32768") ||
            signalField(128, 8, i) != QLatin1String("32767") || !(pmin.back() < pmax.back()))
            return QStringLiteral("ranges of signal %1").arg(i);
        // The last signal is the annotation signal, which has no series, so the label and
        // transducer checks stop before it.
        if (i + 1 == ns)
            break;
        // Labels carry a CHn prefix, n counting from 1, only when there is more than one channel.
        const QString prefix =
            r.channels.size() > 1 ? QStringLiteral("CH%1 ").arg(channelOf[i] + 1) : QString();
        if (signalField(0, 16, i) != prefix + QLatin1String(series[i].label) ||
            signalField(96, 8, i) != QLatin1String(series[i].unit))
            return QStringLiteral("label or unit of signal %1").arg(i);
        const DATA_INFO_TYPE &info = *r.channels[channelOf[i]].info;
        // The transducer text must begin with the channel's fat thickness to one decimal, cut to
        // the 80-byte field.
        const QString fat =
            QStringLiteral("fat thickness %1 mm ")
                .arg(QString::fromLatin1(QByteArray::number(info.Log_FatThick, 'f', 1)))
                .left(80)
                .trimmed();
        if (!signalField(16, 80, i).startsWith(fat))
            return QStringLiteral("transducer of signal %1: %2").arg(i).arg(signalField(16, 80, i));
    }
    if (signalField(0, 16, ns - 1) != QLatin1String("EDF Annotations"))
        return QStringLiteral("no annotation signal");
    const long long records = fieldText(b, 236, 8).toLongLong();
    const int per = perRecord[0];
    // Every signal is taken to share the first one's samples per record. records x per must equal
    // the sample count exactly, and the file size must be the header plus whole records.
    if (per <= 0 || records * per != r.count ||
        b.size() != headerBytes + qsizetype(records) * recordBytes)
        return QStringLiteral("record arithmetic: %1 records of %2, %3 bytes")
            .arg(records)
            .arg(per)
            .arg(b.size());
    const double duration = fieldText(b, 244, 8).toDouble();
    // The record duration in seconds must match per samples of intervalMs to within half a
    // millisecond.
    if (std::fabs(duration * 1000.0 - double(per) * r.intervalMs) > 0.5)
        return QStringLiteral("record duration %1").arg(duration);
    int events = 0;
    for (long long rec = 0; rec < records; ++rec) {
        const char *p = b.constData() + headerBytes + rec * recordBytes;
        // Each record holds every data signal's per samples in turn, then the annotations, so p
        // ends at this record's annotation bytes.
        for (int i = 0; i + 1 < ns; ++i, p += 2 * per) {
            const double step = (pmax[i] - pmin[i]) / 65535.0;
            for (int k = 0; k < per; ++k) {
                // A little-endian 16-bit value is mapped linearly so that -32768 gives pmin and
                // 32767 gives pmax, in steps of (pmax - pmin) / 65535.
                const auto d = int16_t(uint8_t(p[2 * k]) | uint8_t(p[2 * k + 1]) << 8);
                const double got = (d + 32768) * step + pmin[i];
                const double want =
                    seriesValue(r.channels[channelOf[i]].samples[rec * per + k], series[i].series);
                // Within one step, or clamped to the range written.
                const double clamped = std::clamp(want, pmin[i], pmax[i]);
                // Allows half a step plus a margin scaled to the range. The negated form rejects a
                // NaN result.
                if (!(std::fabs(got - clamped) <= step * 0.5001 + 1e-9 * (pmax[i] - pmin[i])))
                    return QStringLiteral("signal %1 sample %2: %3 for %4")
                        .arg(i)
                        .arg(rec * per + k)
                        .arg(got)
                        .arg(want);
            }
        }
        const QByteArray notes(p, 2 * qsizetype(perRecord[ns - 1]));
        // The record's onset in seconds to 12 significant digits, e.g. record 3 of 10 s records
        // gives +30, followed by two separator bytes.
        const QByteArray keeping = '+' + QByteArray::number(double(rec) * duration, 'g', 12);
        if (!notes.startsWith(keeping + "\x14\x14"))
            return QStringLiteral("record %1 starts with no time-keeping annotation").arg(rec);
        // Event annotations are counted over all records by their Event text after a separator
        // byte.
        events += int(notes.count("\x14"
                                  "Event"));
    }
    int marks = 0;
    for (const ExportChannel &c : r.channels)
        marks += int(c.events.size());
    if (events != marks)
        return QStringLiteral("%1 event annotations for %2 marks").arg(events).arg(marks);
    return {};
}

// An HDF5 identifier closed on leaving the scope.
class H5Id
{
public:
    // Holds one identifier with the function that closes it. Negative identifiers are never
    // closed, and copying is deleted so each identifier is closed at most once.
    H5Id(hid_t id, herr_t (*close)(hid_t)) : m_id(id), m_close(close) {}
    ~H5Id()
    {
        if (m_id >= 0)
            m_close(m_id);
    }
    H5Id(const H5Id &) = delete;
    H5Id &operator=(const H5Id &) = delete;
    operator hid_t() const { return m_id; }
    bool valid() const { return m_id >= 0; }

private:
    hid_t m_id;
    herr_t (*m_close)(hid_t);
};

// A numeric dataset as doubles, with its dimensions; false when it is missing.
inline bool readNumbers(hid_t file, const char *path, std::vector<hsize_t> &dims,
                        std::vector<double> &values)
{
    // Checking the link first makes a missing path give false before any open is tried.
    if (H5Lexists(file, path, H5P_DEFAULT) <= 0)
        return false;
    H5Id set(H5Dopen2(file, path, H5P_DEFAULT), H5Dclose);
    if (!set.valid())
        return false;
    H5Id space(H5Dget_space(set), H5Sclose);
    // Any rank is accepted: dims gets one extent per dimension, and values gets their product,
    // read as native doubles in the dataset's order.
    const int rank = H5Sget_simple_extent_ndims(space);
    if (rank < 0)
        return false;
    dims.assign(size_t(rank), 0);
    H5Sget_simple_extent_dims(space, dims.data(), nullptr);
    hsize_t n = 1;
    for (hsize_t d : dims)
        n *= d;
    values.assign(size_t(n), 0);
    // An empty dataset succeeds without a read.
    return n == 0 ||
           H5Dread(set, H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) >= 0;
}

inline bool readText(hid_t file, const char *path, QString &text)
{
    if (H5Lexists(file, path, H5P_DEFAULT) <= 0)
        return false;
    H5Id set(H5Dopen2(file, path, H5P_DEFAULT), H5Dclose);
    // Read as a variable-length UTF-8 string. HDF5 allocates the buffer, which is copied into text
    // and then freed.
    H5Id type(H5Tcopy(H5T_C_S1), H5Tclose);
    if (!set.valid() || H5Tset_size(type, H5T_VARIABLE) < 0 || H5Tset_cset(type, H5T_CSET_UTF8) < 0)
        return false;
    char *data = nullptr;
    if (H5Dread(set, type, H5S_ALL, H5S_ALL, H5P_DEFAULT, &data) < 0)
        return false;
    text = QString::fromUtf8(data);
    H5free_memory(data);
    return true;
}

// got against want, a single-precision value times scale: within the float's own spacing (the
// file carries the value's shortest decimal form, which can differ from it by up to half that,
// a large part of a subnormal value) or a millionth.
inline bool sameNumber(double got, double want, float stored = 0, double scale = 0)
{
    // NaN matches only NaN. spacing is the gap from |stored| to the next float up, times |scale|:
    // stored 0.625 with scale 100 gives 2^-24 x 100, about 6e-6. With the default scale it is 0,
    // leaving only a millionth of want.
    if (std::isnan(want))
        return std::isnan(got);
    const float a = std::fabs(stored);
    const double spacing =
        double(std::nextafter(a, std::numeric_limits<float>::infinity()) - a) * std::fabs(scale);
    return got == want || std::fabs(got - want) <= std::max(1e-6 * std::fabs(want), spacing);
}

// Checks a SNIRF file's bytes against the recording it was made from.
inline QString checkSnirf(const QByteArray &image, const ExportRecording &r)
{
    // Turns off HDF5's automatic error printing for every later call, so failures show only as
    // negative results.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    H5Id access(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
    // The core driver with a file image on the access list makes H5Fopen read the bytes held in
    // memory.
    if (!access.valid() || H5Pset_fapl_core(access, 1 << 20, 0) < 0 ||
        H5Pset_file_image(access, const_cast<char *>(image.constData()), size_t(image.size())) < 0)
        return QStringLiteral("cannot set up the reading");
    H5Id file(H5Fopen("check.snirf", H5F_ACC_RDONLY, access), H5Fclose);
    if (!file.valid())
        return QStringLiteral("not an HDF5 file");
    QString text;
    if (!readText(file, "/formatVersion", text) || text != QLatin1String("1.1"))
        return QStringLiteral("formatVersion");
    std::vector<hsize_t> dims;
    std::vector<double> v;
    // time must be one-dimensional with one entry per sample, each matching sampleSeconds.
    if (!readNumbers(file, "/nirs/data1/time", dims, v) || dims.size() != 1 ||
        dims[0] != hsize_t(r.count))
        return QStringLiteral("time vector");
    for (int i = 0; i < r.count; ++i) {
        if (!sameNumber(v[size_t(i)], sampleSeconds(r, i)))
            return QStringLiteral("time[%1]").arg(i);
    }
    // Rev2 of the first channel picks the layout: two blocks of two series each, or a single
    // ToHb/StO2 block with no data2 group.
    const bool full = r.channels[0].info->Rev2;
    const int channels = int(r.channels.size());
    // The data blocks: HbO, HbR (molar) per channel, then HbT (molar) and StO2 (%).
    struct Block
    {
        const char *path;
        QList<Series> series;
    };
    QList<Block> blocks;
    if (full)
        blocks << Block{"/nirs/data1/dataTimeSeries", {Series::OXHb, Series::DXHb}}
               << Block{"/nirs/data2/dataTimeSeries", {Series::TOHb, Series::StO2}};
    else
        blocks << Block{"/nirs/data1/dataTimeSeries", {Series::TOHb, Series::StO2}};
    if (!full && H5Lexists(file, "/nirs/data2", H5P_DEFAULT) > 0)
        return QStringLiteral("a short-form file with a second data block");
    for (const Block &block : blocks) {
        const hsize_t cols = hsize_t(block.series.size() * channels);
        if (!readNumbers(file, block.path, dims, v) || dims.size() != 2 ||
            dims[0] != hsize_t(r.count) || dims[1] != cols)
            return QStringLiteral("%1: shape").arg(QLatin1String(block.path));
        for (int i = 0; i < r.count; ++i) {
            for (hsize_t k = 0; k < cols; ++k) {
                // Columns run channel by channel, with each channel's series together. For
                // example, with two channels of two series, column 3 is the second series of the
                // second channel.
                const Series s = block.series[qsizetype(k) % block.series.size()];
                const SAMPLE_TYPE &sample =
                    r.channels[int(k) / int(block.series.size())].samples[i];
                const bool percent = s == Series::StO2;
                // StO2 is expected in percent, from Nirs[3] x 100, and the rest as seriesValue /
                // 1000. stored and the scale give sameNumber the float's own spacing in the file's
                // units.
                const double want =
                    percent ? double(sample.Nirs[3]) * 100 : seriesValue(sample, s) / 1000;
                const float stored = percent ? sample.Nirs[3] : float(seriesValue(sample, s));
                if (!sameNumber(v[size_t(i) * cols + k], want, stored, percent ? 100 : 0.001))
                    return QStringLiteral("%1[%2][%3]: %4 for %5")
                        .arg(QLatin1String(block.path))
                        .arg(i)
                        .arg(k)
                        .arg(v[size_t(i) * cols + k])
                        .arg(want);
            }
        }
    }
    // Auxiliary series: the motion channels and the battery, as single floats, exactly.
    int aux = 0;
    for (int c = 0; c < channels; ++c) {
        // aux groups are numbered from 1 in channel and then seriesOf order, taking only series
        // from AccX on. Values must equal as floats, with NaN matching NaN.
        for (const SeriesInfo &s : seriesOf(*r.channels[c].info)) {
            if (s.series < Series::AccX)
                continue;
            const QByteArray group = "/nirs/aux" + QByteArray::number(++aux);
            const QString name =
                (channels > 1 ? QStringLiteral("CH%1 ").arg(c + 1) : QString()) + s.label;
            if (!readText(file, group + "/name", text) || text != name)
                return QStringLiteral("%1 name").arg(QLatin1String(group));
            if (!readNumbers(file, group + "/dataTimeSeries", dims, v) ||
                dims[0] != hsize_t(r.count))
                return QStringLiteral("%1 values").arg(name);
            for (int i = 0; i < r.count; ++i) {
                const auto want = float(seriesValue(r.channels[c].samples[i], s.series));
                if (!(float(v[size_t(i)]) == want ||
                      (std::isnan(want) && std::isnan(v[size_t(i)]))))
                    return QStringLiteral("%1[%2]: %3 for %4")
                        .arg(name)
                        .arg(i)
                        .arg(v[size_t(i)])
                        .arg(want);
            }
        }
    }
    // The group after the last one expected must not exist.
    if (H5Lexists(file, QByteArray("/nirs/aux" + QByteArray::number(aux + 1)), H5P_DEFAULT) > 0)
        return QStringLiteral("an auxiliary series too many");
    // Each sensor's own name and fat thickness.
    for (int c = 0; c < channels; ++c) {
        // The first channel's tags have no suffix, and later ones append 2, 3 and so on.
        const QByteArray suffix = c == 0 ? QByteArray() : QByteArray::number(c + 1);
        const DATA_INFO_TYPE &info = *r.channels[c].info;
        if (!readText(file, "/nirs/metaDataTags/SensorName" + suffix, text) ||
            text != deviceName(info))
            return QStringLiteral("SensorName%1").arg(QLatin1String(suffix));
        if (!readNumbers(file, "/nirs/metaDataTags/FatThickness" + suffix, dims, v) ||
            v.size() != 1 || !sameNumber(v[0], info.Log_FatThick))
            return QStringLiteral("FatThickness%1").arg(QLatin1String(suffix));
    }
    // Event marks: one stimulus row each.
    int marks = 0, rows = 0;
    for (const ExportChannel &c : r.channels)
        marks += int(c.events.size());
    // stim groups are read from stim1 up to the first missing number. Each needs a name and data
    // with 3 columns, and the rows of the Event groups must total the marks of all channels.
    for (int k = 1;; ++k) {
        const QByteArray group = "/nirs/stim" + QByteArray::number(k);
        if (H5Lexists(file, group, H5P_DEFAULT) <= 0)
            break;
        if (!readText(file, group + "/name", text))
            return QStringLiteral("stim%1 name").arg(k);
        if (!readNumbers(file, group + "/data", dims, v) || dims.size() != 2 || dims[1] != 3)
            return QStringLiteral("stim%1 data").arg(k);
        if (text.startsWith(QLatin1String("Event")))
            rows += int(dims[0]);
    }
    if (rows != marks)
        return QStringLiteral("%1 event rows for %2 marks").arg(rows).arg(marks);
    return {};
}

} // namespace exportchecks
