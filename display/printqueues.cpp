// The machine's print queues: CUPS where the build has it (its own answer to each job), else
// the toolkit's printing layer.
#include "display/printing.h"

#include <QDir>
#include <QFile>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryFile>
#include <memory>

#ifdef KELDRA_HAVE_CUPS
#include <cups/cups.h>
#endif

namespace {

const QString kNotAvailable = QStringLiteral("The printer \"%1\" is not available.");
const QString kRefused = QStringLiteral("The printer \"%1\" did not take the page: %2");

// A printer object on settings, or nullptr when the printer is no longer installed.
std::unique_ptr<QPrinter> printerFor(const PrintSettings &settings)
{
    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPrinterName(settings.printerName);
    // When the name is not taken as an installed native printer, the output format or the name
    // read back differs from what was set; either case gives nullptr, so a printer removed since
    // Print Setup ends as a message instead of a job sent elsewhere.
    if (printer->outputFormat() != QPrinter::NativeFormat ||
        printer->printerName() != settings.printerName)
        return nullptr;
    printer->setPageSize(settings.pageSize);
    printer->setPageOrientation(settings.orientation);
    // With full page off, the device's printable area lies inside the paper's margins, and
    // PaintPage places the picture within that area.
    printer->setFullPage(false);
    printer->setCopyCount(1);
    printer->setCollateCopies(false);
    printer->setPrintRange(QPrinter::AllPages);
    // An empty document name, one copy and all pages keep the job to the single untitled page that
    // printPage promises.
    printer->setDocName(QString());
    return printer;
}

#ifdef KELDRA_HAVE_CUPS
// The page as a PDF job handed to CUPS, whose answer is checked (the toolkit drops it).
QString printThroughCups(const PrintSettings &settings, const QImage &image)
{
    const auto printer = printerFor(settings);
    if (!printer)
        return kNotAvailable.arg(settings.printerName);
    // The XXXXXX is replaced with a unique name; the temporary file is removed when job goes out
    // of scope at the end of the function.
    QTemporaryFile job(QDir::tempPath() + QStringLiteral("/keldra-print-XXXXXX.pdf"));
    if (!job.open())
        return kRefused.arg(settings.printerName, QStringLiteral("no room for the print job"));
    // The file is closed so that QPdfWriter can write it by name; the object still holds the name
    // until the function returns.
    job.close();
    {
        // The writer lives only in this block, so it is destroyed and the PDF is finished before
        // the file is handed to CUPS.
        QPdfWriter writer(job.fileName());
        // The printer's resolution and page layout are copied, so PrintTargetRect places the
        // picture as it would on the printer itself.
        writer.setResolution(printer->resolution());
        writer.setPageLayout(printer->pageLayout());
        if (!PaintPage(writer, image))
            return kRefused.arg(settings.printerName,
                                QStringLiteral("the page could not be drawn"));
    }
    const QByteArray name = settings.printerName.toLocal8Bit();
    // The paper's key names the media for CUPS; when the key is empty, no media option is sent and
    // the queue's own default applies.
    const QByteArray media = printer->pageLayout().pageSize().key().toLocal8Bit();
    cups_option_t *options = nullptr;
    int count = 0;
    // One copy whatever the queue's own default says.
    count = cupsAddOption("copies", "1", count, &options);
    count = cupsAddOption("number-up", "1", count, &options);
    if (!media.isEmpty())
        count = cupsAddOption("media", media.constData(), count, &options);
    // The empty string is the job title. cupsPrintFile returns 0 when the job was not queued, and
    // cupsLastErrorString then gives the reason.
    const int id = cupsPrintFile(name.constData(), QFile::encodeName(job.fileName()).constData(),
                                 "", count, options);
    cupsFreeOptions(count, options);
    if (id == 0)
        return kRefused.arg(settings.printerName, QString::fromLocal8Bit(cupsLastErrorString()));
    // The job was queued, but a printer in the error state would not print it now, so the operator
    // still receives a message.
    if (QPrinterInfo::printerInfo(settings.printerName).state() == QPrinter::Error)
        return QStringLiteral("The printer \"%1\" is stopped: the page waits in its queue.")
            .arg(settings.printerName);
    return {};
}
#endif

class SystemQueues : public PrintQueues
{
public:
    QStringList printers() const override
    {
        QStringList names = QPrinterInfo::availablePrinterNames();
        const QString preferred = QPrinterInfo::defaultPrinterName();
        // The default printer is moved to the front only if it is listed. For example, [A, B, C]
        // with default B gives [B, A, C]; an unlisted default leaves the list unchanged.
        if (names.removeAll(preferred) > 0)
            names.prepend(preferred);
        return names;
    }

    QList<QPageSize> pageSizes(const QString &printer) const override
    {
        const QPrinterInfo info = QPrinterInfo::printerInfo(printer);
        if (info.isNull())
            return {};
        QList<QPageSize> sizes = info.supportedPageSizes();
        const QPageSize preferred = info.defaultPageSize();
        if (preferred.isValid()) {
            // Every size equivalent to the default is removed before the default is put first, so
            // the default appears exactly once.
            sizes.removeIf([&](const QPageSize &s) { return s.isEquivalentTo(preferred); });
            sizes.prepend(preferred);
        }
        return sizes;
    }

    QString printPage(const PrintSettings &settings, const QImage &image) override
    {
#ifdef KELDRA_HAVE_CUPS
        return printThroughCups(settings, image);
#else
        const auto printer = printerFor(settings);
        if (!printer)
            return kNotAvailable.arg(settings.printerName);
        // Without CUPS, a job counts as failed when painting fails or the printer reports the
        // error state afterwards.
        if (!PaintPage(*printer, image) || printer->printerState() == QPrinter::Error)
            return kRefused.arg(settings.printerName, QStringLiteral("the job failed"));
        return {};
#endif
    }
};

} // namespace

PrintQueues &SystemPrintQueues()
{
    // The queues are created on first use and shared for the rest of the run.
    static SystemQueues queues;
    return queues;
}
