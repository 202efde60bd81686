// Export formats: names, suffixes and the recording writers.
#include "export/exportformat.h"

#include "common/wholefile.h"
#include "export/edf.h"
#include "export/snirf.h"

#include <QFileInfo>
#include <new>

namespace {

struct Named
{
    ExportFormat format;
    const char *name;
};
const Named FORMATS[] = {{ExportFormat::Snirf, "snirf"},
                         {ExportFormat::Edf, "edf"},
                         {ExportFormat::Png, "png"},
                         {ExportFormat::Svg, "svg"},
                         {ExportFormat::Pdf, "pdf"}};

} // namespace

bool exportFormatNamed(const QString &name, ExportFormat *format)
{
    for (const Named &n : FORMATS) {
        if (name.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
            *format = n.format;
            return true;
        }
    }
    return false;
}

bool exportFormatOfPath(const QString &path, ExportFormat *format)
{
    return exportFormatNamed(QFileInfo(path).suffix(), format);
}

QString exportFormatName(ExportFormat format)
{
    for (const Named &n : FORMATS) {
        if (n.format == format)
            return QLatin1String(n.name);
    }
    return {};
}

bool isPictureFormat(ExportFormat format)
{
    return format == ExportFormat::Png || format == ExportFormat::Svg ||
           format == ExportFormat::Pdf;
}

QString writeRecording(const ExportRecording &recording, ExportFormat format, const QString &path,
                       const ExportProgress &progress)
{
    // Refused before any work: the writers check again as they create the file.
    if (const QString why = WholeFile::refusal(path, recording.sources); !why.isEmpty())
        return why;
    // Memory running out is a failure of this export like any other: the whole-file write
    // has removed its temporary file when the exception reaches here.
    try {
        switch (format) {
        case ExportFormat::Snirf:
            return writeSnirf(recording, path, progress);
        case ExportFormat::Edf:
            return writeEdf(recording, path, progress);
        case ExportFormat::Png:
        case ExportFormat::Svg:
        case ExportFormat::Pdf:
            break;
        }
    } catch (const std::bad_alloc &) {
        return exportOutOfMemory();
    }
    return QStringLiteral("%1 is a picture format, not a recording format.")
        .arg(exportFormatName(format).toUpper());
}
