// Fuzz target: arbitrary recordings through the SNIRF and EDF+ exporters, each file read back
// by the project's own checks (SNIRF through the HDF5 library from memory, EDF+ by its header
// and record arithmetic from a file in a temporary folder).
// Input: a flags byte (bit 0: two channels; bit 1: with the motion channels; bit 2: a Vm732
// recording; bit 3: values as raw float bits, else small decimals), the interval (2 bytes),
// the start (6 bytes), per channel a fat thickness (8 bytes, a raw double) and a name (a length
// byte, then the bytes), a mark count and the marks (2 bytes each), then the samples: per
// sample and channel a status word (2 bytes) and eleven values (Batt, Nirs, Acc, Gyr; 4 bytes
// each as raw bits, else 2 bytes: thousandths).
#include "export/edf.h"
#include "export/snirf.h"
#include "tests/export/exportchecks.h"
#include "tests/fuzz/checks.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <cstring>

namespace {

constexpr int SAMPLES_MAX = 500;
constexpr int VALUES = 11;
constexpr int NAME_BYTES_MAX = 48;

QTemporaryDir *workDir = nullptr;
QString edfPath;

class Input
{
public:
    Input(const uint8_t *data, size_t size) : m_p(data), m_end(data + size) {}
    size_t left() const { return size_t(m_end - m_p); }
    uint8_t byte() { return m_p < m_end ? *m_p++ : 0; }
    uint16_t u16()
    {
        const uint16_t hi = byte();
        return uint16_t(hi << 8 | byte());
    }
    template <typename T> T raw()
    {
        unsigned char b[sizeof(T)] = {};
        for (unsigned char &c : b)
            c = byte();
        T v;
        std::memcpy(&v, b, sizeof v);
        return v;
    }

private:
    const uint8_t *m_p;
    const uint8_t *m_end;
};

float valueOf(Input &in, bool rawBits)
{
    return rawBits ? in.raw<float>() : float(int16_t(in.u16())) / 1000.0f;
}

// Whether EDF+ may refuse the recording: a value it cannot give an 8-character range.
bool edfMayRefuse(const ExportRecording &r)
{
    for (const ExportChannel &c : r.channels) {
        for (const SeriesInfo &s : seriesOf(*c.info)) {
            for (int i = 0; i < r.count; ++i) {
                const double v = seriesValue(c.samples[i], s.series);
                if (!std::isfinite(v) || std::fabs(v) >= 1e7)
                    return true;
            }
        }
    }
    return false;
}

void fail(const char *format, const QString &why)
{
    std::fprintf(stderr, "%s: %s\n", format, qPrintable(why));
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QLocale::setDefault(QLocale::c());
    // A file system in memory where there is one: the whole-file write syncs every file.
    const QString base =
        QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    workDir = new QTemporaryDir(base + QStringLiteral("/fuzz-export-XXXXXX"));
    FUZZ_CHECK(workDir->isValid());
    edfPath = workDir->filePath(QStringLiteral("out.edf"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input in(data, size);
    const uint8_t flags = in.byte();
    const int channels = flags & 1 ? 2 : 1;
    const bool rawBits = flags & 8;
    ResetStore();
    const int rate = 1 + in.u16() % 5000;
    const DateTimeParts start{1 + in.u16() % 9999,
                              1 + in.byte() % 12,
                              1 + in.byte() % 28,
                              in.byte() % 24,
                              in.byte() % 60,
                              in.byte() % 60,
                              0};
    for (int c = 0; c < channels; ++c) {
        DATA_INFO_TYPE &info = DataInfo[c];
        ClearInfo(info);
        info.Enable = true;
        info.DeviceType = flags & 4 ? DEVICE_VM732 : DEVICE_VM731;
        info.NumCH = c == 0 ? channels : 0;
        info.Rev2 = flags & 2;
        info.Log_Rate = rate;
        info.Log_start = encodeDateTime(start);
        info.Log_FatThick = in.raw<double>();
        const int nameLength = in.byte() % NAME_BYTES_MAX;
        for (int k = 0; k < nameLength; ++k)
            info.Log_Device[k] = char(in.byte() | 1); // no terminating zero inside
        info.Log_Device[nameLength] = '\0';
        ClearEventList(c);
    }
    const int marks = in.byte() % 16;
    for (int m = 0; m < marks; ++m) {
        const uint16_t v = in.u16();
        AddEvent(v & 0x8000 && channels == 2 ? 1 : 0, v & 0x7FFF);
    }
    const size_t perSample = size_t(channels) * (2 + (rawBits ? 4 : 2) * VALUES);
    const int count = int(std::min<size_t>(in.left() / perSample, SAMPLES_MAX));
    if (count == 0)
        return 0;
    for (int i = 0; i < count; ++i) {
        for (int c = 0; c < channels; ++c) {
            SAMPLE_TYPE &s = SampleData[c][i];
            s = SAMPLE_TYPE{};
            s.Seq = i;
            s.Status = in.u16();
            // A repeat keeps the time of the sample before it, as the reader leaves it.
            s.Time = (s.Status & STATUS_REPEATED) && i > 0 ? SampleData[c][i - 1].Time
                                                           : msToDays(double(i) * rate);
            s.Batt = valueOf(in, rawBits);
            for (float &v : s.Nirs)
                v = valueOf(in, rawBits);
            for (float &v : s.Acc)
                v = valueOf(in, rawBits);
            for (float &v : s.Gyr)
                v = valueOf(in, rawBits);
        }
    }
    for (int c = 0; c < channels; ++c)
        DataInfo[c].Ex_count = count;
    const ExportRecording r = recordingOfSlots(channels == 2 ? QList<int>{0, 1} : QList<int>{0});
    FUZZ_CHECK(r.count == count && r.channels.size() == channels);

    const QString problem = recordingProblem(r);
    FUZZ_CHECK(problem.isEmpty() == !(flags & 4)); // only the model is refused here

    SnirfImage image;
    QString why;
    if (!buildSnirfImage(r, image, &why)) {
        if (why != problem || problem.isEmpty())
            fail("SNIRF", why);
    } else {
        FUZZ_CHECK(problem.isEmpty());
        if (const QString wrong = exportchecks::checkSnirf(image.bytes(), r); !wrong.isEmpty())
            fail("SNIRF", wrong);
    }

    QFile::remove(edfPath);
    why = writeEdf(r, edfPath);
    if (!why.isEmpty()) {
        if (why != problem && !edfMayRefuse(r))
            fail("EDF+", why);
        FUZZ_CHECK(!QFile::exists(edfPath));
        FUZZ_CHECK(QDir(workDir->path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
        return 0;
    }
    FUZZ_CHECK(problem.isEmpty());
    QFile file(edfPath);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly));
    if (const QString wrong = exportchecks::checkEdf(file.readAll(), r); !wrong.isEmpty())
        fail("EDF+", wrong);
    return 0;
}
