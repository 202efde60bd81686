// Printing: the page rectangle, the window's picture and one-page jobs into a PDF file.
#include "app/qtprompts.h"
#include "display/printing.h"
#include "display/printsetupdialog.h"
#include "sim/scriptedprompts.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QPdfWriter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Pages of a PDF as the page tree counts them, and the number of page objects.
int pageObjects(const QByteArray &pdf)
{
    // The string "/Type /Page" is matched only when a space, line break, "/" or ">" follows it, so
    // the page tree node "/Type /Pages" is not counted. In a one-page file the result is therefore
    // 1.
    return int(pdf.count("/Type /Page\n") + pdf.count("/Type /Page\r") + pdf.count("/Type /Page ") +
               pdf.count("/Type /Page/") + pdf.count("/Type /Page>"));
}

// Builds a test picture whose left half is red and whose right half is blue. With an odd width
// such as 5, the blue starts at column 5 / 2 = 2, so the blue half is one column wider.
QImage twoColourImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (int y = 0; y < h; ++y)
        for (int x = w / 2; x < w; ++x)
            image.setPixelColor(x, y, Qt::blue);
    return image;
}

// Print queues of a pretend machine: its printers and papers, and each job drawn into a PDF
// with a printer's margins, or refused with the queue's reason.
class FakeQueues : public PrintQueues
{
public:
    // The printer names the program sees, in order. An empty list makes the machine look as if it
    // has no printer installed.
    QStringList names;
    // Paper lists per printer name. A printer with no entry yields an empty list through value().
    QHash<QString, QList<QPageSize>> sizes;
    QString refusal; // the queue's answer; empty: the job is taken
    // The directory that receives each accepted job's PDF file.
    QString folder;
    // Every job handed to printPage is recorded here, including refused ones, so tests can check
    // the settings that reached the queue either way.
    QList<PrintSettings> jobs;

    QStringList printers() const override { return names; }
    QList<QPageSize> pageSizes(const QString &printer) const override
    {
        return sizes.value(printer);
    }
    QString printPage(const PrintSettings &settings, const QImage &image) override
    {
        // The job is appended before the refusal check, so the first job is numbered 1 and its
        // file is job1.pdf. A refused job still counts.
        jobs.append(settings);
        if (!refusal.isEmpty())
            return refusal;
        // The file name comes from the job count, so a second job in one test would write job2.pdf
        // instead of overwriting the first.
        QPdfWriter writer(QDir(folder).filePath(QStringLiteral("job%1.pdf").arg(jobs.size())));
        // The page takes the job's paper and orientation with fixed 5 mm margins. This lets tests
        // read the orientation back from the PDF's MediaBox.
        writer.setPageLayout(QPageLayout(settings.pageSize, settings.orientation,
                                         QMarginsF(5, 5, 5, 5), QPageLayout::Millimeter));
        // An empty string means success. A false result from PaintPage becomes the queue's failure
        // text.
        return PaintPage(writer, image) ? QString() : QStringLiteral("not drawn");
    }
};

// Lists the kinds of prompts shown, in the order they appeared, so a whole prompt sequence can be
// compared with a single QCOMPARE.
QList<ScriptedPrompts::Kind> kinds(const ScriptedPrompts &prompts)
{
    QList<ScriptedPrompts::Kind> out;
    for (const auto &shown : prompts.shown)
        out.append(shown.kind);
    return out;
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array. Callers then see no "%PDF" header and
    // zero pages rather than an error.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The page's size in points from the first MediaBox of a PDF.
QSizeF mediaBox(const QByteArray &pdf)
{
    // The pattern is compiled once. It only accepts a box whose origin is 0 0 and takes the width
    // and height from the third and fourth numbers.
    static const QRegularExpression box(
        QStringLiteral("/MediaBox \\[\\s*0\\s+0\\s+([0-9.]+)\\s+([0-9.]+)\\s*\\]"));
    // Latin-1 maps each byte to one character, so binary streams in the PDF cannot make the
    // conversion fail before the header text is searched.
    const auto match = box.match(QString::fromLatin1(pdf));
    // Without a match the default QSizeF is returned, which is invalid. A width-over-height check
    // on it is then false.
    return match.hasMatch() ? QSizeF(match.captured(1).toDouble(), match.captured(2).toDouble())
                            : QSizeF();
}

// Finds a control by its object name and aborts the test run with that name if it is absent. This
// gives a clear failure instead of a null dereference.
template <typename T> T *child(QWidget *parent, const char *name)
{
    T *w = parent->findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qFatal("control %s missing", name);
    return w;
}

} // namespace

class TestPrinting : public QObject
{
    Q_OBJECT

private slots:
    // Each row gives a page size, a picture size and the rectangle the picture must fill. The
    // expected rectangles leave a tenth of the page's width and height as the left and top margin.
    // The picture is scaled into 80 % of the page, with fractions dropped.
    void targetRectangle_data()
    {
        QTest::addColumn<QSize>("page");
        QTest::addColumn<QSize>("image");
        QTest::addColumn<QRect>("target");
        // Twice as wide as high on a page 0.7 times as wide as high: limited by the width.
        QTest::newRow("wide image, portrait page")
            << QSize(7000, 10000) << QSize(1000, 500) << QRect(700, 1000, 5600, 2800);
        // A very tall window on a landscape page: limited by the height, same left margin,
        // the empty space on the right.
        QTest::newRow("tall image, landscape page")
            << QSize(10000, 7000) << QSize(500, 1500) << QRect(1000, 700, 1866, 5600);
        // Worked case: 80 % of 4760 is 3808 wide. The height is 3808 × 581 / 1024 = 2160.6, which
        // gives 2160. The margins are 476 and 681.
        QTest::newRow("main window on A4")
            << QSize(4760, 6814) << QSize(1024, 581) << QRect(476, 681, 3808, 2160);
        // A picture of the same shape as the 800 × 400 box fills it completely.
        QTest::newRow("same shape as the box")
            << QSize(1000, 500) << QSize(100, 50) << QRect(100, 50, 800, 400);
        // 80 % of 997 is 797.6, which gives 797. This height limits the square picture, so the
        // width is also 797 rather than 804.
        QTest::newRow("odd page") << QSize(1005, 997) << QSize(10, 10) << QRect(100, 99, 797, 797);
        // A picture with zero width, or a zero-sized page, gives a null rectangle instead of a
        // degenerate one.
        QTest::newRow("empty image") << QSize(1000, 1000) << QSize(0, 10) << QRect();
        QTest::newRow("empty page") << QSize(0, 0) << QSize(10, 10) << QRect();
    }
    void targetRectangle()
    {
        QFETCH(QSize, page);
        QFETCH(QSize, image);
        QFETCH(QRect, target);
        QCOMPARE(PrintTargetRect(page, image), target);
    }

    // Checks that the captured picture of the window starts below the menu bar and still includes
    // the status bar.
    void captureLeavesOutMenuBar()
    {
        QMainWindow window;
        window.menuBar()->addMenu(QStringLiteral("File(&F)"));
        auto *central = new QLabel;
        // Without auto-fill the label would not paint its green palette colour, and the pixel
        // check below would see the window background.
        central->setAutoFillBackground(true);
        QPalette palette = central->palette();
        palette.setColor(QPalette::Window, QColor(0, 128, 0));
        central->setPalette(palette);
        window.setCentralWidget(central);
        window.statusBar()->showMessage(QStringLiteral("Device Type:Vm731"));
        window.resize(400, 300);
        window.show();
        // The capture must wait until the window is on screen. Otherwise the grabbed picture could
        // be empty or unpainted.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The menu bar passed in is the part left out of the capture.
        const QImage image = CaptureClientArea(&window, window.menuBar());
        // On high-DPI screens the captured image is in device pixels, so every expected size is
        // multiplied by this ratio.
        const qreal ratio = image.devicePixelRatio();
        const int menu = window.menuBar()->height();
        QVERIFY(menu > 0);
        // Only the menu bar's height is removed. The status bar at the bottom stays inside the
        // picture.
        QCOMPARE(image.size(), QSize(400, 300 - menu) * ratio);
        // Row 2 in the middle is already the central widget's green, which proves the capture does
        // not begin with menu bar pixels.
        QCOMPARE(image.pixelColor(image.width() / 2, 2), QColor(0, 128, 0));
        // Passing nullptr leaves nothing out, so the picture covers the whole window.
        const QImage whole = CaptureClientArea(&window, nullptr);
        QCOMPARE(whole.size(), QSize(400, 300) * ratio);
    }

    // One row accepts the job. The other two give refusal texts that must reach the operator
    // exactly as written.
    void printerTakesOnePageOrFailureIsShown_data()
    {
        QTest::addColumn<QString>("refusal");
        QTest::newRow("queue takes the job") << QString();
        QTest::newRow("queue refuses the job")
            << QStringLiteral("The printer \"Office\" did not take the page: "
                              "Destination \"Office\" is not accepting jobs.");
        QTest::newRow("printer gone") << QStringLiteral("The printer \"Office\" is not available.");
    }
    void printerTakesOnePageOrFailureIsShown()
    {
        QFETCH(QString, refusal);
        // Each row writes into its own temporary directory, which is removed when the test ends.
        QTemporaryDir dir;
        FakeQueues queues;
        queues.names = {QStringLiteral("Office")};
        queues.folder = dir.path();
        queues.refusal = refusal;
        QWidget window;
        window.resize(300, 200);
        PrintSettings settings;
        settings.printerName = QStringLiteral("Office");
        settings.pageSize = QPageSize(QPageSize::A5);
        settings.orientation = QPageLayout::Landscape;
        ScriptedPrompts prompts;
        PrintWindow(&window, nullptr, settings, queues, prompts);
        // Exactly one job is sent whether or not the queue takes it. The printer, paper and
        // orientation are passed on unchanged.
        QCOMPARE(queues.jobs.size(), 1);
        QCOMPARE(queues.jobs[0].printerName, QStringLiteral("Office"));
        QVERIFY(queues.jobs[0].pageSize.isEquivalentTo(QPageSize(QPageSize::A5)));
        QCOMPARE(queues.jobs[0].orientation, QPageLayout::Landscape);
        if (refusal.isEmpty()) {
            QVERIFY(prompts.shown.isEmpty());
            const QByteArray pdf = readAll(dir.filePath(QStringLiteral("job1.pdf")));
            QCOMPARE(pageObjects(pdf), 1);
            const QSizeF page = mediaBox(pdf);
            // Landscape A5 must give a MediaBox wider than it is high. On failure the width is
            // printed.
            QVERIFY2(page.width() > page.height(), qPrintable(QString::number(page.width())));
        } else {
            // A refusal produces exactly one PlatformError prompt, carrying the queue's text
            // unchanged.
            QCOMPARE(kinds(prompts), QList{ScriptedPrompts::Kind::PlatformError});
            QCOMPARE(prompts.shown[0].text, refusal);
        }
    }

    // Each row covers whether a printer exists, whether Print Setup chose a PDF file, whether the
    // target file already exists, and the scripted yes/no answers. It also lists the save dialog's
    // file name, with empty meaning cancel, the expected prompt kinds, and whether a PDF results.
    void pdfFileWhenNoPrinter_data()
    {
        using K = ScriptedPrompts::Kind;
        QTest::addColumn<bool>("printerInstalled");
        QTest::addColumn<bool>("pdfChosen");
        QTest::addColumn<bool>("fileExists");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QList<ScriptedPrompts::Kind>>("shown");
        QTest::addColumn<bool>("written");
        // With no printer installed, a Caution question comes first. Answering yes leads to the
        // save dialog.
        QTest::newRow("no printer, operator takes a PDF file")
            << false << false << false << QList{true} << "p.pdf" << QList{K::Caution, K::SaveDialog}
            << true;
        QTest::newRow("no printer, operator declines")
            << false << false << false << QList{false} << "p.pdf" << QList{K::Caution} << false;
        QTest::newRow("PDF file chosen in Print Setup")
            << true << true << false << QList<bool>{} << "p.pdf" << QList{K::SaveDialog} << true;
        QTest::newRow("PDF file chosen, no printer: no question")
            << false << true << false << QList<bool>{} << "p.pdf" << QList{K::SaveDialog} << true;
        // An empty save answer cancels, so nothing is written.
        QTest::newRow("file dialog cancelled")
            << true << true << false << QList<bool>{} << "" << QList{K::SaveDialog} << false;
        // An existing file triggers a Caution after the save dialog. Answering no leaves the old
        // contents in place.
        QTest::newRow("existing file kept") << true << true << true << QList{false} << "p.pdf"
                                            << QList{K::SaveDialog, K::Caution} << false;
        QTest::newRow("existing file replaced") << true << true << true << QList{true} << "p.pdf"
                                                << QList{K::SaveDialog, K::Caution} << true;
        // A folder that does not exist makes the write fail, and a PlatformError is shown after
        // the dialog.
        QTest::newRow("folder missing") << true << true << false << QList<bool>{} << "missing/p.pdf"
                                        << QList{K::SaveDialog, K::PlatformError} << false;
    }
    void pdfFileWhenNoPrinter()
    {
        QFETCH(bool, printerInstalled);
        QFETCH(bool, pdfChosen);
        QFETCH(bool, fileExists);
        QFETCH(QList<bool>, answers);
        QFETCH(QString, fileName);
        QFETCH(QList<ScriptedPrompts::Kind>, shown);
        QFETCH(bool, written);
        QTemporaryDir dir;
        FakeQueues queues;
        if (printerInstalled)
            queues.names = {QStringLiteral("Office")};
        // An empty file name gives an empty path, which the scripted save dialog returns as a
        // cancel.
        const QString path = fileName.isEmpty() ? QString() : dir.filePath(fileName);
        if (fileExists) {
            QFile old(path);
            // The three bytes "old" are written beforehand so a kept file can be told apart from a
            // replaced one.
            QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
        }
        QWidget window;
        window.resize(300, 200);
        PrintSettings settings;
        settings.pdfChosen = pdfChosen;
        // The previously used PDF path. The save dialog is expected to open on it.
        settings.pdfFile = dir.filePath(QStringLiteral("last.pdf"));
        ScriptedPrompts prompts;
        prompts.cautionAnswers = answers;
        prompts.saveAnswers = {path};
        PrintWindow(&window, nullptr, settings, queues, prompts);
        QCOMPARE(kinds(prompts), shown);
        // The PDF route never hands a job to a print queue, in any row.
        QVERIFY(queues.jobs.isEmpty());
        // The no-printer question text is only checked when the first prompt is a Caution and no
        // existing file is involved. Otherwise that first Caution is not the no-printer question.
        if (shown.constFirst() == ScriptedPrompts::Kind::Caution && !fileExists)
            QCOMPARE(prompts.shown[0].text,
                     QStringLiteral("No printer is installed. Do you want to print the page to a "
                                    "PDF file?"));
        if (shown.contains(ScriptedPrompts::Kind::SaveDialog)) {
            QCOMPARE(prompts.dialogs.size(), 1);
            QCOMPARE(prompts.dialogs[0].filterPattern, QStringLiteral("*.pdf"));
            QCOMPARE(prompts.dialogs[0].fileName, dir.filePath(QStringLiteral("last.pdf")));
        }
        const QByteArray pdf = path.isEmpty() ? QByteArray() : readAll(path);
        QCOMPARE(pdf.startsWith("%PDF"), written);
        if (written) {
            QCOMPARE(pageObjects(pdf), 1);
            // After a successful write, the chosen path is stored back into the settings for the
            // next time the dialog opens.
            QCOMPARE(settings.pdfFile, path);
        }
        // A declined replacement or a failed write must leave the earlier file byte for byte.
        if (fileExists && !written)
            QCOMPARE(pdf, QByteArray("old"));
    }

    void pdfPageHasChosenPaperAndOrientation_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("landscape");
        QTest::addColumn<QSizeF>("points");
        // The expected sizes are in points, at 72 per inch. Landscape rows give the longer side as
        // the width, as in A5: 595.3 × 419.5.
        QTest::newRow("A4 portrait") << int(QPageSize::A4) << false << QSizeF(595.3, 841.9);
        QTest::newRow("A5 landscape") << int(QPageSize::A5) << true << QSizeF(595.3, 419.5);
        QTest::newRow("Letter landscape") << int(QPageSize::Letter) << true << QSizeF(792, 612);
    }
    void pdfPageHasChosenPaperAndOrientation()
    {
        QFETCH(int, size);
        QFETCH(bool, landscape);
        QFETCH(QSizeF, points);
        QTemporaryDir dir;
        PrintSettings settings;
        settings.pageSize = QPageSize(QPageSize::PageSizeId(size));
        settings.orientation = landscape ? QPageLayout::Landscape : QPageLayout::Portrait;
        const QString path = dir.filePath(QStringLiteral("page.pdf"));
        QVERIFY(WritePdfPage(path, settings, twoColourImage(1024, 581)));
        const QByteArray pdf = readAll(path);
        QCOMPARE(pageObjects(pdf), 1);
        const QSizeF page = mediaBox(pdf);
        // A tolerance of one point absorbs rounding of millimetre paper sizes in the MediaBox.
        QVERIFY2(qAbs(page.width() - points.width()) < 1 &&
                     qAbs(page.height() - points.height()) < 1,
                 qPrintable(QStringLiteral("%1 x %2").arg(page.width()).arg(page.height())));
    }

    void defaultsAreFirstPrinterOrPdfFile()
    {
        FakeQueues queues;
        // With no printers, the defaults name no printer and do not select the PDF file.
        PrintSettings none = DefaultPrintSettings(queues);
        QVERIFY(none.printerName.isEmpty());
        QVERIFY(!none.pdfChosen);
        queues.names = {QStringLiteral("Lab"), QStringLiteral("Office")};
        // Only the first printer's paper list is given. Its first entry, Letter, is expected as
        // the default paper, with portrait orientation.
        queues.sizes[QStringLiteral("Lab")] = {QPageSize(QPageSize::Letter),
                                               QPageSize(QPageSize::A4)};
        const PrintSettings lab = DefaultPrintSettings(queues);
        QCOMPARE(lab.printerName, QStringLiteral("Lab"));
        QVERIFY(lab.pageSize.isEquivalentTo(QPageSize(QPageSize::Letter)));
        QCOMPARE(lab.orientation, QPageLayout::Portrait);
    }

    // The printer combo box must open on the current printer. An empty printer name, or a name no
    // longer installed, opens on the "PDF file" entry.
    void setupDialogOpensOnCurrentPrinter_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("shown");
        QTest::newRow("second printer") << "Lab"
                                        << "Lab";
        QTest::newRow("PDF file") << ""
                                  << "PDF file";
        QTest::newRow("printer gone") << "Gone"
                                      << "PDF file";
    }
    void setupDialogOpensOnCurrentPrinter()
    {
        QFETCH(QString, printer);
        QFETCH(QString, shown);
        FakeQueues queues;
        queues.names = {QStringLiteral("Office"), QStringLiteral("Lab")};
        queues.sizes[QStringLiteral("Lab")] = {QPageSize(QPageSize::A4), QPageSize(QPageSize::A5)};
        PrintSettings settings;
        settings.printerName = printer;
        settings.pageSize = QPageSize(QPageSize::A5);
        settings.orientation = QPageLayout::Landscape;
        PrintSetupDialog dialog(settings, queues);
        // The dialog's object name and title are checked together with its controls.
        QCOMPARE(dialog.objectName(), QStringLiteral("PrinterSetupDialog1"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Print Setup"));
        // "Lab" is the second name, so this checks that the selection follows the settings rather
        // than defaulting to the first entry.
        QCOMPARE(child<QComboBox>(&dialog, "PrinterComboBox")->currentText(), shown);
        QCOMPARE(child<QComboBox>(&dialog, "PaperComboBox")->currentText(),
                 QPageSize(QPageSize::A5).name());
        QVERIFY(child<QRadioButton>(&dialog, "LandscapeRadioButton")->isChecked());
        // Printer, paper and orientation only: no copies, no page range, no Print button.
        QVERIFY(dialog.findChildren<QSpinBox *>().isEmpty());
        const auto buttons = child<QDialogButtonBox>(&dialog, "ButtonBox")->buttons();
        // Exactly two buttons are expected in the button box.
        QCOMPARE(buttons.size(), 2);
    }

    void setupChoiceIsKeptOnlyOnOk_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    void setupChoiceIsKeptOnlyOnOk()
    {
        QFETCH(bool, ok);
        FakeQueues queues;
        queues.names = {QStringLiteral("Office"), QStringLiteral("Lab")};
        queues.sizes[QStringLiteral("Office")] = {QPageSize(QPageSize::A4),
                                                  QPageSize(QPageSize::Letter)};
        queues.sizes[QStringLiteral("Lab")] = {QPageSize(QPageSize::Letter),
                                               QPageSize(QPageSize::A3)};
        // The defaults here are Office, A4 and portrait, which are the values expected to survive
        // a Cancel.
        PrintSettings settings = DefaultPrintSettings(queues);
        QtPrompts prompts;
        // The zero-delay timer fires only once control reaches an event loop, which is while
        // PrinterSetup has its modal dialog open. The dialog is then driven as the active modal
        // widget.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            auto *printers = child<QComboBox>(dialog, "PrinterComboBox");
            QCOMPARE(printers->currentText(), QStringLiteral("Office"));
            // A4 is not on Lab: its default paper, Letter, comes up; A3 chosen then.
            printers->setCurrentIndex(printers->findText(QStringLiteral("Lab")));
            auto *paper = child<QComboBox>(dialog, "PaperComboBox");
            QCOMPARE(paper->currentText(), QPageSize(QPageSize::Letter).name());
            // Index 1 of Lab's list is A3.
            paper->setCurrentIndex(1);
            QTest::mouseClick(child<QRadioButton>(dialog, "LandscapeRadioButton"), Qt::LeftButton);
            auto *box = child<QDialogButtonBox>(dialog, "ButtonBox");
            // Either button closes the dialog and returns control to PrinterSetup below.
            box->button(ok ? QDialogButtonBox::Ok : QDialogButtonBox::Cancel)->click();
        });
        PrinterSetup(settings, queues, prompts);
        // After OK the choices of Lab, A3 and landscape are kept. After Cancel the earlier Office,
        // A4 and portrait values remain.
        QCOMPARE(settings.printerName, ok ? QStringLiteral("Lab") : QStringLiteral("Office"));
        QVERIFY(settings.pageSize.isEquivalentTo(QPageSize(ok ? QPageSize::A3 : QPageSize::A4)));
        QCOMPARE(settings.orientation, ok ? QPageLayout::Landscape : QPageLayout::Portrait);
        QVERIFY(!settings.pdfChosen);
    }

    void pdfFileChosenInSetup()
    {
        FakeQueues queues;
        queues.names = {QStringLiteral("Office")};
        PrintSettings settings = DefaultPrintSettings(queues);
        PrintSetupDialog dialog(settings, queues);
        auto *printers = child<QComboBox>(&dialog, "PrinterComboBox");
        // The "PDF file" entry sits in the same combo box as the printers.
        printers->setCurrentIndex(printers->findText(QStringLiteral("PDF file")));
        // applyTo copies the dialog's choices without the dialog being run. Choosing the PDF file
        // empties the printer name.
        dialog.applyTo(settings);
        QVERIFY(settings.printerName.isEmpty());
        QVERIFY(settings.pdfChosen);
    }
};

// Creates the application object needed by the widget tests and runs every private slot, including
// the data rows.
QTEST_MAIN(TestPrinting)
#include "test_printing.moc"
