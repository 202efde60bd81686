// The SNIRF writer on the HDF5 C library: every call's result is checked, and the first
// failure ends the export.
#include "export/snirf.h"
#include "common/wholefile.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <hdf5.h>
#include <memory>
#include <vector>

namespace {

// The rows built and written in one library call: a series of 150000 samples goes out as 65536,
// 65536 and 18928 rows.
constexpr hsize_t ROWS_PER_BLOCK = 1 << 16;
// The text is made once at start-up, so reporting that memory ran out never has to build it.
const QString kOutOfMemory = exportOutOfMemory();
// With 4 MiB steps the buffer of a 5 MiB file ends on a whole step, and superblockLength cuts the
// image back to the file's own length.
constexpr size_t CORE_INCREMENT = 4 << 20; // the buffer's growth step: at most this much slack

// Whether the library's last failure (its error stack, which the next call clears) was
// memory running out.
herr_t noteResourceError(unsigned, const H5E_error2_t *error, void *found)
{
    // Any record on the stack counts: a resource major error, or an allocation or space minor
    // error, marks the failure as memory.
    if (error->maj_num == H5E_RESOURCE || error->min_num == H5E_CANTALLOC ||
        error->min_num == H5E_NOSPACE)
        *static_cast<bool *>(found) = true;
    // Returning 0 lets the walk go on through the whole stack.
    return 0;
}
bool libraryOutOfMemory()
{
    bool found = false;
    // The walk runs from the failing API call down to where the failure began, and found stays
    // false on an empty stack.
    H5Ewalk2(H5E_DEFAULT, H5E_WALK_DOWNWARD, noteResourceError, &found);
    return found;
}

// An HDF5 identifier closed by its own close function.
class Handle
{
public:
    using Close = herr_t (*)(hid_t);
    // The constructor takes whatever the library returned, negative included: valid() tells which,
    // and a negative id is never closed.
    Handle(hid_t id, Close close) : m_id(id), m_close(close) {}
    ~Handle() { release(); }
    // Copying is not allowed, because two copies would close the same id twice.
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;
    bool valid() const { return m_id >= 0; }
    hid_t id() const { return m_id; }
    // Closes now; false when the close failed.
    bool release()
    {
        // An id already released or never valid counts as closed. The id becomes -1 either way, so
        // the destructor never closes it again.
        const bool ok = m_id < 0 || m_close(m_id) >= 0;
        m_id = -1;
        return ok;
    }

private:
    hid_t m_id;
    Close m_close;
};

// A column of a series: the stored value, times multiply, divided by divide.
struct Column
{
    int channel;
    Series series;
    // multiply and divide turn the stored unit into the written one: OXHb of 0.05 mM with divide
    // 1000 becomes 0.00005 M.
    double multiply = 1;
    double divide = 1;
};

// The number a single-precision value stands for: its shortest decimal form (the measurement
// file's text, 0.0036 rather than 0.0035999999), as a double.
double decimalValue(float v)
{
    char text[32];
    const auto written = std::to_chars(text, text + sizeof text, v);
    double d = v;
    // When the text cannot be made, the plain widening of v stands.
    if (written.ec == std::errc())
        std::from_chars(text, written.ptr, d);
    return d;
}

double columnValue(const SAMPLE_TYPE &s, const Column &c)
{
    // StO2 is taken as the stored fraction, not as seriesValue's percent, because that percent is
    // a double and turning it back into a float would lose the fraction's shortest form. With
    // Nirs[3] = 0.735f the column gets 0.735, times its multiply of 100, so 73.5.
    const float stored = c.series == Series::StO2 ? s.Nirs[3] : float(seriesValue(s, c.series));
    return decimalValue(stored) * c.multiply / c.divide;
}

// Writes the groups and datasets of one recording into an open HDF5 file, with write() as the
// entry. Each helper records the first failure through fail() and returns false, and every caller
// returns at once, so the file is left part-written for the caller to discard. Progress counts the
// rows written against the total worked out in the constructor.
class SnirfWriter
{
public:
    SnirfWriter(const ExportRecording &r, const ExportProgress &progress)
        : m_r(r), m_progress(progress)
    {
        // One pass over the samples for each data block and each auxiliary series.
        hsize_t passes = r.channels[0].info->Rev2 ? 3 : 2; // the data blocks and the time
        for (const ExportChannel &c : r.channels) {
            for (const SeriesInfo &s : seriesOf(*c.info))
                passes += s.series >= Series::AccX;
        }
        // With Rev2, one channel carries seven series from AccX on (six motion and the battery),
        // so there are 3 + 7 = 10 passes and 1000 samples give 10000 rows. The short form gives 2
        // + 1 = 3 passes.
        m_rows = passes * hsize_t(r.count);
    }

    bool write(hid_t file);
    QString failure() const { return m_failure; }

private:
    // Only the first failure is kept: the message of the call that broke, not of the callers that
    // return false after it. The error stack is read here, straight after the failing call and
    // before its handles close.
    bool fail(const char *what)
    {
        if (m_failure.isEmpty())
            m_failure = libraryOutOfMemory()
                            ? kOutOfMemory
                            : QStringLiteral("The SNIRF file could not be written (%1).")
                                  .arg(QLatin1String(what));
        return false;
    }
    bool string(hid_t loc, const char *name, const QString &text);
    bool integer(hid_t loc, const char *name, int value);
    bool number(hid_t loc, const char *name, double value);
    bool vector(hid_t loc, const char *name, const std::vector<double> &values);
    bool matrix(hid_t loc, const char *name, hsize_t rows, hsize_t cols,
                const std::vector<double> &values);
    template <typename Value>
    bool rows(hid_t loc, const char *name, hsize_t cols, hid_t fileType, Value value);
    bool series(hid_t loc, const char *name, const QList<Column> &columns,
                hid_t fileType = H5T_IEEE_F64LE);
    bool time(hid_t loc);
    bool metaData(hid_t nirs);
    bool dataBlock(hid_t nirs, const char *name, const QList<Column> &columns,
                   const QStringList &labels, const QStringList &units);
    bool aux(hid_t nirs);
    bool stims(hid_t nirs);
    bool probe(hid_t nirs);
    void advance(hsize_t rows)
    {
        m_done += rows;
        // An empty progress is skipped, and the check on m_rows guards the division.
        if (m_progress && m_rows > 0)
            m_progress(double(m_done) / double(m_rows));
    }

    const ExportRecording &m_r;
    // Held by reference, so the progress passed in must outlive the writer; both live only for the
    // one buildSnirfImage call.
    const ExportProgress &m_progress;
    QString m_failure;
    hsize_t m_rows = 0;
    hsize_t m_done = 0;
    int m_stim = 0;
    // Set once data1's time has been written, after which later blocks link to it.
    bool m_timeWritten = false;
};

bool SnirfWriter::string(hid_t loc, const char *name, const QString &text)
{
    // The UTF-8 bytes must outlive the write, because data points into them.
    const QByteArray utf8 = text.toUtf8();
    // A variable-length UTF-8 string type: the dataset holds a pointer to the text, so &data, a
    // pointer to that pointer, is what gets written.
    Handle type(H5Tcopy(H5T_C_S1), H5Tclose);
    if (!type.valid() || H5Tset_size(type.id(), H5T_VARIABLE) < 0 ||
        H5Tset_cset(type.id(), H5T_CSET_UTF8) < 0)
        return fail("string type");
    Handle space(H5Screate(H5S_SCALAR), H5Sclose);
    Handle set(H5Dcreate2(loc, name, type.id(), space.id(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
               H5Dclose);
    const char *data = utf8.constData();
    // release() is part of the check, so a failing close of the dataset fails the string.
    if (!space.valid() || !set.valid() ||
        H5Dwrite(set.id(), type.id(), H5S_ALL, H5S_ALL, H5P_DEFAULT, &data) < 0 || !set.release())
        return fail(name);
    return true;
}

bool SnirfWriter::integer(hid_t loc, const char *name, int value)
{
    Handle space(H5Screate(H5S_SCALAR), H5Sclose);
    Handle set(
        H5Dcreate2(loc, name, H5T_NATIVE_INT, space.id(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
        H5Dclose);
    if (!space.valid() || !set.valid() ||
        H5Dwrite(set.id(), H5T_NATIVE_INT, H5S_ALL, H5S_ALL, H5P_DEFAULT, &value) < 0 ||
        !set.release())
        return fail(name);
    return true;
}

bool SnirfWriter::number(hid_t loc, const char *name, double value)
{
    Handle space(H5Screate(H5S_SCALAR), H5Sclose);
    Handle set(
        H5Dcreate2(loc, name, H5T_NATIVE_DOUBLE, space.id(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
        H5Dclose);
    if (!space.valid() || !set.valid() ||
        H5Dwrite(set.id(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, &value) < 0 ||
        !set.release())
        return fail(name);
    return true;
}

bool SnirfWriter::vector(hid_t loc, const char *name, const std::vector<double> &values)
{
    const hsize_t dims[1] = {values.size()};
    Handle space(H5Screate_simple(1, dims, nullptr), H5Sclose);
    Handle set(
        H5Dcreate2(loc, name, H5T_NATIVE_DOUBLE, space.id(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
        H5Dclose);
    // An empty vector makes a dataset of length 0 and writes nothing, since data() need not point
    // anywhere then.
    if (!space.valid() || !set.valid() ||
        (!values.empty() &&
         H5Dwrite(set.id(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) < 0) ||
        !set.release())
        return fail(name);
    return true;
}

bool SnirfWriter::matrix(hid_t loc, const char *name, hsize_t rows, hsize_t cols,
                         const std::vector<double> &values)
{
    const hsize_t dims[2] = {rows, cols};
    Handle space(H5Screate_simple(2, dims, nullptr), H5Sclose);
    Handle set(
        H5Dcreate2(loc, name, H5T_NATIVE_DOUBLE, space.id(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
        H5Dclose);
    // A matrix with no elements is created but not written.
    if (!space.valid() || !set.valid() ||
        (rows * cols > 0 &&
         H5Dwrite(set.id(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) < 0) ||
        !set.release())
        return fail(name);
    return true;
}

// A <samples x cols> dataset (1-D when cols is 0) written a block of rows at a time from
// value(i, k): no more than a block is ever held besides the file.
template <typename Value>
bool SnirfWriter::rows(hid_t loc, const char *name, hsize_t cols, hid_t fileType, Value value)
{
    const hsize_t count = hsize_t(m_r.count);
    // cols 0 gives a 1-D dataset of count values, while width still counts one value per row for
    // the block.
    const int rank = cols == 0 ? 1 : 2;
    const hsize_t width = std::max<hsize_t>(cols, 1);
    const hsize_t dims[2] = {count, width};
    Handle space(H5Screate_simple(rank, dims, nullptr), H5Sclose);
    Handle set(H5Dcreate2(loc, name, fileType, space.id(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
               H5Dclose);
    if (!space.valid() || !set.valid())
        return fail(name);
    std::vector<double> block;
    // Each pass builds n rows in block, selects the same rows of the file's space and writes them.
    // Resizing keeps the vector's memory, so the block is reused from pass to pass.
    for (hsize_t first = 0; first < count; first += ROWS_PER_BLOCK) {
        const hsize_t n = std::min(ROWS_PER_BLOCK, count - first);
        block.resize(n * width);
        for (hsize_t i = 0; i < n; ++i) {
            for (hsize_t k = 0; k < width; ++k)
                block[i * width + k] = value(first + i, k);
        }
        // For a 1-D dataset only the first element of start and size is read.
        const hsize_t start[2] = {first, 0};
        const hsize_t size[2] = {n, width};
        Handle memory(H5Screate_simple(rank, size, nullptr), H5Sclose);
        // H5S_SELECT_SET replaces the file's selection each time, so each write goes only to rows
        // first..first+n-1.
        if (!memory.valid() ||
            H5Sselect_hyperslab(space.id(), H5S_SELECT_SET, start, nullptr, size, nullptr) < 0 ||
            H5Dwrite(set.id(), H5T_NATIVE_DOUBLE, memory.id(), space.id(), H5P_DEFAULT,
                     block.data()) < 0)
            return fail(name);
        // Progress moves by the rows written, matching the constructor's count per pass.
        advance(n);
    }
    if (!set.release())
        return fail(name);
    return true;
}

bool SnirfWriter::series(hid_t loc, const char *name, const QList<Column> &columns, hid_t fileType)
{
    // Column k of row i is column k's value at sample i of its own channel, so the columns may mix
    // channels.
    return rows(loc, name, hsize_t(columns.size()), fileType, [&](hsize_t i, hsize_t k) {
        const Column &c = columns[qsizetype(k)];
        return columnValue(m_r.channels[c.channel].samples[i], c);
    });
}

// Every block shares one time vector: the first "time" is written, the others are links to it.
bool SnirfWriter::time(hid_t loc)
{
    // The link target is data1's time, which write() always makes first, so it exists whenever a
    // time is linked.
    if (m_timeWritten)
        return H5Lcreate_hard(loc, "/nirs/data1/time", loc, "time", H5P_DEFAULT, H5P_DEFAULT) >=
                   0 ||
               fail("time");
    // A failed write leaves m_timeWritten false, but fail() has already ended the export.
    m_timeWritten = rows(loc, "time", 0, H5T_IEEE_F64LE,
                         [this](hsize_t i, hsize_t) { return sampleSeconds(m_r, int(i)); });
    return m_timeWritten;
}

bool SnirfWriter::metaData(hid_t nirs)
{
    Handle tags(H5Gcreate2(nirs, "metaDataTags", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose);
    if (!tags.valid())
        return fail("metaDataTags");
    QStringList serials;
    for (const ExportChannel &c : m_r.channels)
        serials << serialNumber(*c.info);
    const DATA_INFO_TYPE &info = *m_r.channels[0].info;
    // The start date and clock are zero-padded: month 3 and second 5 become "03" and "05".
    const DateTimeParts start = decodeDateTime(info.Log_start);
    const QString date = QStringLiteral("%1-%2-%3")
                             .arg(start.year, 4, 10, QLatin1Char('0'))
                             .arg(start.month, 2, 10, QLatin1Char('0'))
                             .arg(start.day, 2, 10, QLatin1Char('0'));
    const QString clock = QStringLiteral("%1:%2:%3")
                              .arg(start.hour, 2, 10, QLatin1Char('0'))
                              .arg(start.minute, 2, 10, QLatin1Char('0'))
                              .arg(start.second, 2, 10, QLatin1Char('0'));
    const QString name = deviceName(info);
    // Each sensor's own name and fat thickness: the first channel's under the plain keys, the
    // second's (a two-channel file) with a "2".
    const ExportChannel *second = m_r.channels.size() > 1 ? &m_r.channels[1] : nullptr;
    // Only a two-channel recording writes these, and string() or number() has already recorded any
    // failure here.
    if (second && (!string(tags.id(), "SensorName2", deviceName(*second->info)) ||
                   !number(tags.id(), "FatThickness2", second->info->Log_FatThick)))
        return false;
    // SubjectID joins the serial numbers with commas, one per channel. Model is the device name up
    // to its first hyphen, so "AB-1234" gives "AB", and a name without a hyphen is kept whole.
    return string(tags.id(), "SubjectID", serials.join(QLatin1Char(','))) &&
           string(tags.id(), "SensorName", name) && string(tags.id(), "MeasurementDate", date) &&
           string(tags.id(), "MeasurementTime", clock) &&
           string(tags.id(), "LengthUnit", QStringLiteral("mm")) &&
           string(tags.id(), "TimeUnit", QStringLiteral("s")) &&
           string(tags.id(), "FrequencyUnit", QStringLiteral("Hz")) &&
           string(tags.id(), "ManufacturerName", QStringLiteral("Keldra")) &&
           string(tags.id(), "Model", name.left(name.indexOf(QLatin1Char('-')))) &&
           number(tags.id(), "FatThickness", info.Log_FatThick) &&
           (tags.release() || fail("metaDataTags"));
}

bool SnirfWriter::dataBlock(hid_t nirs, const char *name, const QList<Column> &columns,
                            const QStringList &labels, const QStringList &units)
{
    // The group holds the series, its time and one measurement list per column, numbered from 1 in
    // column order.
    Handle block(H5Gcreate2(nirs, name, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose);
    if (!block.valid())
        return fail(name);
    if (!series(block.id(), "dataTimeSeries", columns) || !time(block.id()))
        return false;
    for (qsizetype k = 0; k < columns.size(); ++k) {
        const QByteArray listName = "measurementList" + QByteArray::number(k + 1);
        Handle list(
            H5Gcreate2(block.id(), listName.constData(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
            H5Gclose);
        // The source and detector indices are the channel's number counted from 1, matching the
        // probe's one row per channel.
        const int index = columns[k].channel + 1;
        if (!list.valid())
            return fail(listName.constData());
        if (!integer(list.id(), "sourceIndex", index) ||
            !integer(list.id(), "detectorIndex", index) ||
            !integer(list.id(), "wavelengthIndex", 1) || !integer(list.id(), "dataType", 99999) ||
            !string(list.id(), "dataTypeLabel", labels[k]) ||
            !integer(list.id(), "dataTypeIndex", 1) || !string(list.id(), "dataUnit", units[k]))
            return false;
        if (!list.release())
            return fail(listName.constData());
    }
    return block.release() || fail(name);
}

bool SnirfWriter::aux(hid_t nirs)
{
    // The aux groups are numbered across all channels: two Rev2 channels give aux1 to aux14, seven
    // each.
    int n = 0;
    for (qsizetype c = 0; c < m_r.channels.size(); ++c) {
        for (const SeriesInfo &s : seriesOf(*m_r.channels[c].info)) {
            if (s.series < Series::AccX)
                continue; // haemoglobin and StO2 are data
            const QByteArray groupName = "aux" + QByteArray::number(++n);
            Handle group(
                H5Gcreate2(nirs, groupName.constData(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
                H5Gclose);
            if (!group.valid())
                return fail(groupName.constData());
            QString label = QLatin1String(s.label);
            // With two channels the name tells them apart, as in "CH2 AccX".
            if (m_r.channels.size() > 1)
                label = QStringLiteral("CH%1 ").arg(c + 1) + label;
            // These are written as 32-bit floats. Each value came from a float through its
            // shortest decimal form, so it converts back to that same float.
            if (!string(group.id(), "name", label) ||
                !string(group.id(), "dataUnit", QLatin1String(s.unit)) ||
                // The sensor's single-precision values, kept exactly.
                !series(group.id(), "dataTimeSeries", {{int(c), s.series}}, H5T_IEEE_F32LE) ||
                !time(group.id()) || !number(group.id(), "timeOffset", 0.0))
                return false;
            if (!group.release())
                return fail(groupName.constData());
        }
    }
    return true;
}

bool SnirfWriter::stims(hid_t nirs)
{
    struct Stim
    {
        QString name;
        std::vector<double> rows; // onset, duration, value
    };
    QList<Stim> all;
    // Returns the stim of that name, adding it at the end the first time. The reference is used
    // before the next call can grow the list.
    auto stimNamed = [&](const QString &name) -> Stim & {
        for (Stim &s : all) {
            if (s.name == name)
                return s;
        }
        all.append({name, {}});
        return all.back();
    };
    const double interval = m_r.intervalMs / 1000.0;
    for (qsizetype c = 0; c < m_r.channels.size(); ++c) {
        const QString suffix =
            m_r.channels.size() > 1 ? QStringLiteral(" CH%1").arg(c + 1) : QString();
        // For each channel, events are gathered before runs, so stim groups are numbered in the
        // order their names first appear: with one channel, "Event" is stim1 whenever there is any
        // mark.
        for (int32_t e : m_r.channels[c].events) {
            Stim &s = stimNamed(QStringLiteral("Event") + suffix);
            // Each event is an instant, written as its onset in seconds, a duration of 0 and a
            // value of 1.
            s.rows.insert(s.rows.end(), {sampleSeconds(m_r, e), 0.0, 1.0});
        }
        for (const SampleRun &run : unmeasuredRuns(m_r, int(c))) {
            Stim &s = stimNamed(runLabel(run.kind) + suffix);
            // A run of 3 samples from sample 50 at 100 ms gives an onset of 5.0 s and a duration
            // of 0.3 s.
            s.rows.insert(s.rows.end(), {sampleSeconds(m_r, run.first), run.count * interval, 1.0});
        }
    }
    for (const Stim &s : all) {
        const QByteArray groupName = "stim" + QByteArray::number(++m_stim);
        Handle group(H5Gcreate2(nirs, groupName.constData(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
                     H5Gclose);
        if (!group.valid() || !string(group.id(), "name", s.name) ||
            !matrix(group.id(), "data", s.rows.size() / 3, 3, s.rows) || !group.release())
            return fail(groupName.constData());
    }
    return true;
}

bool SnirfWriter::probe(hid_t nirs)
{
    Handle group(H5Gcreate2(nirs, "probe", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose);
    if (!group.valid())
        return fail("probe");
    // There is one zero position per channel for the sources and for the detectors, and the
    // wavelengths hold two zeros.
    const hsize_t n = hsize_t(m_r.channels.size());
    const std::vector<double> origin(n * 3, 0.0);
    return vector(group.id(), "wavelengths", {0.0, 0.0}) &&
           matrix(group.id(), "sourcePos3D", n, 3, origin) &&
           matrix(group.id(), "detectorPos3D", n, 3, origin) && (group.release() || fail("probe"));
}

bool SnirfWriter::write(hid_t file)
{
    // The order matters: metaData and data1 come before anything that links to data1's time, and
    // data2 exists only for Rev2.
    if (!string(file, "formatVersion", QStringLiteral("1.1")))
        return false;
    Handle nirs(H5Gcreate2(file, "nirs", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose);
    if (!nirs.valid())
        return fail("nirs");
    if (!metaData(nirs.id()))
        return false;

    // Whether the first channel is Rev2 decides the layout for every channel.
    const bool full = m_r.channels[0].info->Rev2;
    QList<Column> first, second;
    QStringList firstLabels, secondLabels, firstUnits, secondUnits;
    for (int c = 0; c < m_r.channels.size(); ++c) {
        // In the full form, data1 holds HbO and HbR of each channel in turn and data2 holds HbT
        // and StO2; the short form puts HbT and StO2 in data1. Two full channels give data1 the
        // columns CH1 HbO, CH1 HbR, CH2 HbO, CH2 HbR.
        if (full) {
            // Haemoglobin is stored in mM and written in M, hence the division by 1000.
            first << Column{c, Series::OXHb, 1, 1000} << Column{c, Series::DXHb, 1, 1000};
            firstLabels << QStringLiteral("HbO") << QStringLiteral("HbR");
            firstUnits << QStringLiteral("M") << QStringLiteral("M");
        }
        QList<Column> &rest = full ? second : first;
        QStringList &restLabels = full ? secondLabels : firstLabels;
        QStringList &restUnits = full ? secondUnits : firstUnits;
        // StO2's multiply of 100 turns the stored fraction into percent.
        rest << Column{c, Series::TOHb, 1, 1000} << Column{c, Series::StO2, 100, 1};
        restLabels << QStringLiteral("HbT") << QStringLiteral("StO2");
        restUnits << QStringLiteral("M") << QStringLiteral("%");
    }
    if (!dataBlock(nirs.id(), "data1", first, firstLabels, firstUnits))
        return false;
    if (!second.isEmpty() && !dataBlock(nirs.id(), "data2", second, secondLabels, secondUnits))
        return false;
    if (!aux(nirs.id()) || !stims(nirs.id()) || !probe(nirs.id()))
        return false;
    return nirs.release() || fail("nirs");
}

} // namespace

namespace {

// The file image the core driver builds, in memory this file owns: at the close it is kept
// instead of freed, so that the image is written out as it is, never copied.
struct ImageBuffer
{
    // The one block the driver uses for the image. The destructor frees it unless it has been
    // handed to a SnirfImage.
    void *data = nullptr;
    size_t size = 0;
    bool closed = false;      // the driver gave the buffer up: data holds the finished file
    bool outOfMemory = false; // the buffer could not grow: every failure after is this one
    ~ImageBuffer() { std::free(data); }

    // A new image replaces any previous one. A request for 0 bytes does not count as memory
    // running out, even when malloc returns null for it.
    static void *allocate(size_t size, H5FD_file_image_op_t, void *udata)
    {
        auto *b = static_cast<ImageBuffer *>(udata);
        std::free(b->data);
        b->data = std::malloc(size);
        b->size = b->data ? size : 0;
        b->outOfMemory |= b->data == nullptr && size > 0;
        return b->data;
    }
    static void *copy(void *dest, const void *src, size_t size, H5FD_file_image_op_t, void *)
    {
        return std::memcpy(dest, src, size);
    }
    static void *resize(void *ptr, size_t size, H5FD_file_image_op_t, void *udata)
    {
        auto *b = static_cast<ImageBuffer *>(udata);
        // On failure realloc leaves ptr as it was, so data still points at the old block, which is
        // still owned, and only the flag is set.
        void *grown = std::realloc(ptr, size);
        // A null result for size 0 is recorded as an empty buffer rather than as a failure.
        if (grown || size == 0) {
            b->data = grown;
            b->size = size;
        } else {
            b->outOfMemory = true;
        }
        return grown;
    }
    static herr_t release(void *ptr, H5FD_file_image_op_t op, void *udata)
    {
        auto *b = static_cast<ImageBuffer *>(udata);
        // At the file's close the driver gives up the image. It is kept, not freed, and closed
        // tells buildSnirfImage that data holds the finished file.
        if (op == H5FD_FILE_IMAGE_OP_FILE_CLOSE && ptr == b->data) {
            b->closed = true;
            return 0;
        }
        // Any other release frees the block. When it is the current one, data is cleared first so
        // that the destructor does not free it again.
        if (ptr == b->data) {
            b->data = nullptr;
            b->size = 0;
        }
        std::free(ptr);
        return 0;
    }
    // The user data is passed on as it is: the library neither copies nor frees it, so every
    // callback sees this one buffer.
    static void *sameData(void *udata) { return udata; }
    static herr_t keepData(void *) { return 0; }
};

// The file's length as its superblock gives it (the end-of-file address, 8-byte addresses as
// the library writes by default), or 0 when the image does not say. The core driver's buffer
// grows in whole steps; what lies beyond that address belongs to no file.
uint64_t superblockLength(const unsigned char *image, size_t size)
{
    // The image must begin with this signature, or there is no length to read.
    constexpr unsigned char SIGNATURE[8] = {0x89, 'H', 'D', 'F', '\r', '\n', 0x1a, '\n'};
    // 64 bytes cover every read below, the furthest of which ends at byte 51.
    if (size < 64 || std::memcmp(image, SIGNATURE, sizeof SIGNATURE) != 0)
        return 0;
    size_t at = 0;
    switch (image[8]) { // superblock version
    case 0:
        at = 40;
        break;
    case 1:
        at = 44;
        break;
    case 2:
    case 3:
        at = 28;
        break;
    default:
        return 0;
    }
    // The byte read as the size of offsets is at 13 for versions 0 and 1 and at 9 for versions 2
    // and 3, and any size but 8 gives 0.
    if (image[8] <= 1 ? image[13] != 8 : image[9] != 8) // size of offsets
        return 0;
    uint64_t length = 0;
    // The value is little-endian, with byte at+7 the most significant, so the bytes 00 10 00 00 00
    // 00 00 00 read as 4096.
    for (int i = 7; i >= 0; --i)
        length = length << 8 | image[at + size_t(i)];
    return length;
}

} // namespace

bool buildSnirfImage(const ExportRecording &recording, SnirfImage &image, QString *failure,
                     const ExportProgress &progress)
{
    // Stores the reason when a place for it was given, and always returns false.
    auto failed = [failure](const QString &why) {
        if (failure)
            *failure = why;
        return false;
    };
    // A recording that cannot be exported is refused before the library is touched.
    if (const QString problem = recordingProblem(recording); !problem.isEmpty())
        return failed(problem);
    // The library's own error printing is off: every failure is reported here.
    H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);
    // The file is built in memory (the core driver, nothing written by the library) and its
    // image written as a whole file: a failing disk fails the save, never the library's own
    // close.
    auto buffer = std::make_unique<ImageBuffer>();
    // The callbacks' user data is the buffer, which is declared before every handle and so
    // outlives them: closing the file or the property list still reaches it.
    H5FD_file_image_callbacks_t callbacks{
        &ImageBuffer::allocate, &ImageBuffer::copy,     &ImageBuffer::resize, &ImageBuffer::release,
        &ImageBuffer::sameData, &ImageBuffer::keepData, buffer.get()};
    Handle access(H5Pcreate(H5P_FILE_ACCESS), H5Pclose);
    if (!access.valid() || H5Pset_fapl_core(access.id(), CORE_INCREMENT, 0) < 0 ||
        H5Pset_file_image_callbacks(access.id(), &callbacks) < 0)
        return failed(libraryOutOfMemory() ? kOutOfMemory
                                           : QStringLiteral("The SNIRF file could not be set up."));
    SnirfWriter writer(recording, progress);
    {
        // With no backing store, the name only labels the file in memory.
        Handle file(H5Fcreate("export.snirf", H5F_ACC_TRUNC, H5P_DEFAULT, access.id()), H5Fclose);
        if (!file.valid())
            return failed(libraryOutOfMemory()
                              ? kOutOfMemory
                              : QStringLiteral("The SNIRF file could not be set up."));
        // A buffer that could not grow is reported as memory running out, even when the writer's
        // message names the dataset that failed.
        if (!writer.write(file.id()))
            return failed(buffer->outOfMemory ? kOutOfMemory : writer.failure());
        // The file must close inside this scope, because the close is what hands the finished
        // image to ImageBuffer::release and sets closed.
        if (!file.release())
            return failed(buffer->outOfMemory
                              ? kOutOfMemory
                              : QStringLiteral("The SNIRF file could not be completed."));
    }
    // Closing the property list runs keepData, so the buffer stays. If closed is unset or the
    // buffer is empty, there is no finished image.
    if (!access.release() || !buffer->closed || buffer->size == 0)
        return failed(buffer->outOfMemory
                          ? kOutOfMemory
                          : QStringLiteral("The SNIRF file could not be completed."));
    const uint64_t length =
        superblockLength(static_cast<const unsigned char *>(buffer->data), buffer->size);
    // The length must fit within the buffer. A length the superblock does not give is refused
    // rather than writing the whole padded buffer.
    if (length == 0 || length > buffer->size)
        return failed(QStringLiteral("The SNIRF file could not be completed."));
    // Ownership moves to the image. Clearing data keeps ImageBuffer's destructor from freeing the
    // block, and SnirfImage frees it with std::free, matching malloc and realloc.
    image.m_data = static_cast<char *>(buffer->data);
    image.m_size = size_t(length);
    buffer->data = nullptr;
    return true;
}

SnirfImage::~SnirfImage()
{
    std::free(m_data);
}

QString writeSnirf(const ExportRecording &recording, const QString &path,
                   const ExportProgress &progress)
{
    SnirfImage image;
    QString why;
    if (!buildSnirfImage(recording, image, &why, progress))
        return why;
    // The recording's source files go along with the write, and on failure why holds the reason.
    if (!writeWholeFile(path, image.bytes(), &why, recording.sources))
        return why;
    return {};
}
