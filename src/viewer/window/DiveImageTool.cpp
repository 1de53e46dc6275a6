/*
 * Turns what a dive window shows into images, print-outs and text. snapshot grabs the graph and
 * paints the information panel over it. Copying, saving the image and printing all start from that
 * snapshot. Saving details and the printed page take the summary texts from the window's grid.
 * Both saves build their dialog request through saveRequest, and the image save and printing use
 * the host's export folder.
 */
#include "DiveImageTool.h"

#include "DiveWindowHost.h"
#include "FileDialog.h"
#include "GraphImage.h"
#include "ScreenPlace.h"
#include "TFDive.h"

#include <QApplication>
#include <QClipboard>
#include <QFileInfo>
#include <QFrame>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>

DiveImageTool::DiveImageTool(TFDive *window, DiveWindowHost *host)
    : QObject(window), m_window(window), m_host(host)
{}

SummaryCells DiveImageTool::cells() const
{
    SummaryCells cells;
    // Read column by column from the window's grid, matching the cells[column][row] layout of
    // SummaryCells.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r)
            cells[std::size_t(c)][std::size_t(r)] = m_window->cellText(c, r);
    return cells;
}

QImage DiveImageTool::snapshot() const
{
    QWidget *pb = m_window->paintBox();
    QFrame *info = m_window->panelInfo();
    QImage image = pb->grab().toImage();
    // The graph draws the information box's leader line; the box is a panel above it. An image
    // carries both, as the window shows them.
    if (info->isVisible()) {
        QPainter painter(&image);
        // The panel's position is in window coordinates, so it is mapped into the paint box's
        // coordinates before drawing.
        painter.drawPixmap(pb->mapFrom(m_window, info->pos()), info->grab());
    }
    return image;
}

void DiveImageTool::copy() const
{
    QApplication::clipboard()->setImage(snapshot());
}

FileDialog::Request DiveImageTool::saveRequest(FileDialog::Request request) const
{
    request.fileName = GraphImage::suggestedFileName(m_window->DiveFile);
    request.position = m_window->pos() + QPoint(10, 50);
    request.qtDialog = true;
    return request;
}

void DiveImageTool::saveImageAs()
{
    FileDialog::Request request;
    request.title = QStringLiteral("Save image");
    request.folder = m_host->exportFolder();
    request.filter = QStringLiteral("Jpeg (*.jpg);;Gif (*.gif);;Bitmap (*.bmp);;PNG (*.png)");
    request.selectedFilter = 2;
    request.defaultSuffix = QStringLiteral("png");
    const std::optional<FileDialog::Answer> answer = FileDialog::save(m_window, saveRequest(request));
    if (!answer)
        return;
    const QString path = answer->file;
    // The chosen folder is kept, with a trailing slash, before the save runs, so the next dialog
    // opens there even if the save fails.
    m_host->exportFolder() = QFileInfo(path).absolutePath() + u'/';
    QString error;
    // An error is shown only when the failed save left a message.
    if (!saveImageTo(path, &error) && !error.isEmpty())
        m_window->showError(QStringLiteral("Save image"), error);
}

bool DiveImageTool::saveImageTo(const QString &path, QString *error) const
{
    return GraphImage::saveByExtension(snapshot(), path, error);
}

void DiveImageTool::print()
{
    QPrinter printer(QPrinter::HighResolution);
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        // No printer installed: the dialog offers a PDF file.
        printer.setOutputFormat(QPrinter::PdfFormat);
        // The PDF goes to the export folder, under the suggested file name plus .pdf.
        printer.setOutputFileName(m_host->exportFolder() + GraphImage::suggestedFileName(m_window->DiveFile) +
                                  QStringLiteral(".pdf"));
    }
    QPrintDialog dialog(&printer, m_window);
    placeOnScreen(&dialog, m_window->pos() + QPoint(10, 50));
    if (dialog.exec() != QDialog::Accepted)
        return;
    printTo(printer);
}

void DiveImageTool::printTo(QPrinter &printer) const
{
    const QImage image = snapshot();
    QPainter painter;
    // If the painter cannot start, nothing is drawn and the error is shown.
    if (!painter.begin(&printer)) {
        m_window->showError(QStringLiteral("Print image"), QStringLiteral("The printer cannot be started."));
        return;
    }
    // The graph's text size as the screen shows it, in points, so the printer scales it to its own
    // resolution.
    const QWidget *pb = m_window->paintBox();
    QFont font = pb->font();
    const QFontInfo shown(font);
    // Pixel size times 72 over the screen's logical dots per inch gives points: 16 pixels at 96
    // dpi is 12 points. The max keeps a zero dpi from dividing by zero.
    font.setPointSizeF(shown.pixelSize() * 72.0 / std::max(1, pb->logicalDpiY()));
    painter.setFont(font);
    GraphImage::printPage(painter, image, m_window->windowTitle(), cells());
    painter.end();
}

void DiveImageTool::saveDetailsAs()
{
    FileDialog::Request request;
    request.title = QStringLiteral("Save details");
    request.folder = m_host->exportFolder();
    request.filter = QStringLiteral("Text (*.txt)");
    request.defaultSuffix = QStringLiteral("txt");
    const std::optional<FileDialog::Answer> answer = FileDialog::save(m_window, saveRequest(request));
    if (!answer)
        return;
    QString error;
    if (!saveDetailsTo(answer->file, &error))
        m_window->showError(QStringLiteral("Save details"), error);
}

bool DiveImageTool::saveDetailsTo(const QString &path, QString *error) const
{
    return GraphImage::saveDetails(path, GraphImage::detailsLines(cells()), error);
}
