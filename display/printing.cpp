// Printing the main window: the page rectangle, the window's picture, Print Setup and Print.
#include "display/printing.h"

#include "common/prompts.h"
#include "display/printprompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QPixmap>
#include <QWidget>
#include <cstdint>

namespace {

// Asked only when no PDF output was chosen and no printer queue exists; declining it ends the
// print.
const QString kNoPrinter =
    QStringLiteral("No printer is installed. Do you want to print the page to a PDF file?");
const QString kOverwrite = QStringLiteral("Do you want to overwrite the existing file?");
const QString kPdfNotWritten = QStringLiteral("The PDF file \"%1\" could not be written.");
// The resolution of PDF pages: enough for a screen picture several times over.
constexpr int PDF_DPI = 600;

// Asks for the PDF file to print into; empty when the operator gave up.
QString askPdfFile(const PrintSettings &settings, Prompts &prompts)
{
    // The dialog opens at the last PDF path kept in the settings.
    FileDialogSpec request;
    request.title = QStringLiteral("Print to PDF File");
    request.filterName = QStringLiteral("PDF");
    request.filterPattern = QStringLiteral("*.pdf");
    request.defaultExtension = QStringLiteral("pdf");
    request.fileName = settings.pdfFile;
    const QString path = prompts.saveFileName(request);
    if (path.isEmpty())
        return {};
    // Declining to overwrite returns empty, which the caller treats as giving up.
    if (QFileInfo::exists(path) && !prompts.caution(kOverwrite))
        return {};
    return path;
}

void printToPdfFile(const QImage &image, PrintSettings &settings, const PrintQueues &queues,
                    Prompts &prompts)
{
    if (!settings.pdfChosen && queues.printers().isEmpty() && !prompts.caution(kNoPrinter))
        return;
    const QString path = askPdfFile(settings, prompts);
    if (path.isEmpty())
        return;
    // Stored before writing, so the next dialog offers this path even when writing fails.
    settings.pdfFile = path;
    if (!WritePdfPage(path, settings, image))
        prompts.platformError(kPdfNotWritten.arg(QDir::toNativeSeparators(path)));
}

} // namespace

// Keeps the image's aspect inside 80% of the page, placed 10% in from the left and top: page
// 1000x800 and image 500x200 give w 800 and h 640; 640*500 > 800*200, so h = 320 and the rect is
// (100, 80, 800, 320).
QRect PrintTargetRect(const QSize &page, const QSize &image)
{
    if (page.isEmpty() || image.isEmpty())
        return {};
    // Exact integer arithmetic: W / iw and H / ih compared by cross-multiplying, so that a
    // scale like 5.6 does not floor one pixel short.
    const int64_t iw = image.width();
    const int64_t ih = image.height();
    int64_t w = int64_t(page.width()) * 4 / 5;
    int64_t h = int64_t(page.height()) * 4 / 5;
    if (h * iw > w * ih)
        h = ih * w / iw; // the width is the limit
    else
        w = iw * h / ih; // the height is the limit
    return QRect(page.width() / 10, page.height() / 10, int(w), int(h));
}

QImage CaptureClientArea(QWidget *window, QWidget *menuBar)
{
    QRect area = window->rect();
    // The menu bar's rows are dropped only when it is a visible direct child of the window.
    if (menuBar && !menuBar->isHidden() && menuBar->parentWidget() == window)
        area.setTop(menuBar->geometry().bottom() + 1);
    return window->grab(area).toImage();
}

PrintSettings DefaultPrintSettings(const PrintQueues &queues)
{
    // With no printer queues, printerName stays empty, which later sends PrintWindow to the PDF
    // path.
    PrintSettings settings;
    const QStringList printers = queues.printers();
    if (printers.isEmpty())
        return settings;
    settings.printerName = printers.constFirst();
    const QList<QPageSize> sizes = queues.pageSizes(settings.printerName);
    if (!sizes.isEmpty())
        settings.pageSize = sizes.constFirst();
    return settings;
}

PrintSettings &CurrentPrintSettings()
{
    // Built on the first call only, so the printer list is queried once and later calls share and
    // change this one object.
    static PrintSettings settings = DefaultPrintSettings(SystemPrintQueues());
    return settings;
}

QList<QPageSize> PdfPageSizes()
{
    return {QPageSize(QPageSize::A4),   QPageSize(QPageSize::A3),    QPageSize(QPageSize::A5),
            QPageSize(QPageSize::B5),   QPageSize(QPageSize::JisB5), QPageSize(QPageSize::Letter),
            QPageSize(QPageSize::Legal)};
}

bool PaintPage(QPagedPaintDevice &device, const QImage &image)
{
    if (image.isNull())
        return false;
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    const QRect target = PrintTargetRect(QSize(device.width(), device.height()), image.size());
    // Smooth filtering because the screen picture is scaled up to the page's device pixels.
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
    return painter.end();
}

bool WritePdfPage(const QString &path, const PrintSettings &settings, const QImage &image)
{
    QPdfWriter writer(path);
    // At 600 dpi, device width and height, and so the target rect, are in 1/600-inch pixels.
    writer.setResolution(PDF_DPI);
    writer.setCreator(QCoreApplication::applicationName());
    // With zero margins, PrintTargetRect's 10% border is the only margin on the sheet.
    if (!writer.setPageLayout(QPageLayout(settings.pageSize, settings.orientation, QMarginsF())))
        return false;
    // A file that ends up empty counts as a failure even when painting reported success.
    return PaintPage(writer, image) && QFileInfo(path).size() > 0;
}

void PrinterSetup(PrintSettings &settings, const PrintQueues &queues, PrintPrompts &prompts)
{
    prompts.printerSetup(settings, queues);
}

void PrintWindow(QWidget *window, QWidget *menuBar, PrintSettings &settings, PrintQueues &queues,
                 Prompts &prompts)
{
    const QImage image = CaptureClientArea(window, menuBar);
    if (settings.printerName.isEmpty()) {
        printToPdfFile(image, settings, queues, prompts);
        return;
    }
    // An empty text means the page was printed; any other text is shown to the operator as the
    // error.
    const QString failure = queues.printPage(settings, image);
    if (!failure.isEmpty())
        prompts.platformError(failure);
}
