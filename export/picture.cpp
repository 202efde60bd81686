// Rendering the window into an image, an SVG generator or a PDF writer, then written as a
// whole file.
#include "export/picture.h"
#include "common/wholefile.h"
#include "store/store.h"

#include <QBuffer>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <QWidget>

namespace {

// Pixels per logical pixel on top of the screen's own ratio: with a ratio of 1.5 the image gets 3
// pixels per logical pixel, so an 800 x 600 area becomes 2400 x 1800.
constexpr qreal PNG_SCALE = 2;

// The window's rectangle with its top moved below the menu bar, but only when the bar is shown and
// sits directly in this window: a bar whose bottom is at y = 21 starts the area at y = 22, and
// with no bar the area is the whole window.
QRect clientArea(QWidget *window, QWidget *menuBar)
{
    QRect area = window->rect();
    if (menuBar && !menuBar->isHidden() && menuBar->parentWidget() == window)
        area.setTop(menuBar->geometry().bottom() + 1);
    return area;
}

// Paints the area of window at the painter's origin; false when the painter did not start.
bool paint(QPainter &painter, QWidget *window, const QRect &area)
{
    // A painter whose device could not be begun is inactive, and rendering into it would draw
    // nothing.
    if (!painter.isActive())
        return false;
    window->render(&painter, QPoint(), QRegion(area),
                   QWidget::DrawWindowBackground | QWidget::DrawChildren);
    // The result is end()'s, so a device that cannot finish its output fails the picture here.
    return painter.end();
}

QString writePng(QWidget *window, const QRect &area, QIODevice &file)
{
    const qreal ratio = PNG_SCALE * window->devicePixelRatioF();
    QImage image(area.size() * ratio, QImage::Format_ARGB32_Premultiplied);
    // The area is not empty here, so a null image means its memory could not be had.
    if (image.isNull())
        return QStringLiteral("There is not enough memory for the picture.");
    // With the ratio set, the painter works in logical coordinates and the widgets draw at their
    // usual size, scaled into the extra pixels.
    image.setDevicePixelRatio(ratio);
    // A new image's pixels are not set, so the background colour fills whatever the widgets leave
    // unpainted.
    image.fill(window->palette().color(window->backgroundRole()));
    QPainter painter(&image);
    if (!paint(painter, window, area))
        return QStringLiteral("The picture could not be drawn.");
    if (!image.save(&file, "PNG"))
        return QStringLiteral("The PNG file could not be written (%1).").arg(file.errorString());
    return {};
}

QString writeSvg(QWidget *window, const QRect &area, QIODevice &file)
{
    QSvgGenerator svg;
    svg.setOutputDevice(&file);
    svg.setSize(area.size());
    // The view box starts at the origin, matching paint(), which draws the area at the painter's
    // origin.
    svg.setViewBox(QRect(QPoint(), area.size()));
    svg.setResolution(window->logicalDpiX());
    svg.setTitle(window->windowTitle());
    QPainter painter(&svg);
    if (!paint(painter, window, area))
        return QStringLiteral("The SVG file could not be written (%1).").arg(file.errorString());
    return {};
}

QString writePdf(QWidget *window, const QRect &area, QIODevice &file)
{
    QPdfWriter pdf(&file);
    const int dpi = window->logicalDpiX();
    pdf.setResolution(dpi);
    pdf.setTitle(window->windowTitle());
    pdf.setCreator(QStringLiteral("Keldra Data Viewer"));
    // One page the size of the picture at the screen's resolution, without margins.
    const QSizeF points(area.width() * 72.0 / dpi, area.height() * 72.0 / dpi);
    // The page is in points, at 72 per inch: at 96 dpi a 960 x 480 area makes a 720 x 360 point
    // page.
    if (!pdf.setPageLayout(
            QPageLayout(QPageSize(points, QPageSize::Point), QPageLayout::Portrait, QMarginsF())))
        return QStringLiteral("The PDF page could not be set up.");
    QPainter painter(&pdf);
    if (!paint(painter, window, area))
        return QStringLiteral("The PDF file could not be written (%1).").arg(file.errorString());
    return {};
}

} // namespace

// Windows showing no file (an empty name) are skipped, and a file shown in two windows is listed
// once.
QStringList shownRecordingFiles()
{
    QStringList files;
    for (int w = 0; w < WindowCount; ++w) {
        if (const QString file = slotFileName(WinInfo[w].DataNo);
            !file.isEmpty() && !files.contains(file))
            files << file;
    }
    return files;
}

QString writePicture(QWidget *window, QWidget *menuBar, ExportFormat format, const QString &path)
{
    // Each refusal comes before any rendering: first the format, then the path against the shown
    // files, then an empty area.
    if (!isPictureFormat(format))
        return QStringLiteral("%1 is not a picture format.")
            .arg(exportFormatName(format).toUpper());
    const QStringList sources = shownRecordingFiles();
    if (const QString why = WholeFile::refusal(path, sources); !why.isEmpty())
        return why;
    const QRect area = clientArea(window, menuBar);
    if (area.isEmpty())
        return QStringLiteral("There is nothing to draw.");
    // The whole output is built in memory first, so nothing reaches path unless every step has
    // succeeded.
    QByteArray bytes;
    QBuffer file(&bytes);
    file.open(QIODevice::WriteOnly);
    QString why;
    switch (format) {
    case ExportFormat::Png:
        why = writePng(window, area, file);
        break;
    case ExportFormat::Svg:
        why = writeSvg(window, area, file);
        break;
    // Only PDF is left here, because formats that are not pictures returned above.
    default:
        why = writePdf(window, area, file);
        break;
    }
    file.close();
    if (why.isEmpty())
        writeWholeFile(path, bytes, &why, sources);
    return why;
}
