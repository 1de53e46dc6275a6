#include "DiveImageTool.h"

#include "DiveWindowHost.h"
#include "GraphImage.h"
#include "ScreenPlace.h"
#include "TFDive.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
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
        painter.drawPixmap(pb->mapFrom(m_window, info->pos()), info->grab());
    }
    return image;
}

void DiveImageTool::copy() const
{
    QApplication::clipboard()->setImage(snapshot());
}

void DiveImageTool::saveImageAs()
{
    QFileDialog dialog(m_window, QStringLiteral("Save image"), m_host->exportFolder());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const QStringList filters{QStringLiteral("Jpeg (*.jpg)"), QStringLiteral("Gif (*.gif)"),
                              QStringLiteral("Bitmap (*.bmp)"), QStringLiteral("PNG (*.png)")};
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters[1]);
    dialog.setDefaultSuffix(QStringLiteral("png"));
    dialog.selectFile(GraphImage::suggestedFileName(m_window->DiveFile));
    placeOnScreen(&dialog, m_window->pos() + QPoint(10, 50));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    m_host->exportFolder() = QFileInfo(path).absolutePath() + u'/';
    QString error;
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
    if (!painter.begin(&printer)) {
        m_window->showError(QStringLiteral("Print image"), QStringLiteral("The printer cannot be started."));
        return;
    }
    // The graph's text size as the screen shows it, in points, so the printer scales it to its own
    // resolution.
    const QWidget *pb = m_window->paintBox();
    QFont font = pb->font();
    const QFontInfo shown(font);
    font.setPointSizeF(shown.pixelSize() * 72.0 / std::max(1, pb->logicalDpiY()));
    painter.setFont(font);
    GraphImage::printPage(painter, image, m_window->windowTitle(), cells());
    painter.end();
}

void DiveImageTool::saveDetailsAs()
{
    QFileDialog dialog(m_window, QStringLiteral("Save details"), m_host->exportFolder());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("Text (*.txt)"));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.selectFile(GraphImage::suggestedFileName(m_window->DiveFile));
    placeOnScreen(&dialog, m_window->pos() + QPoint(10, 50));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString error;
    if (!saveDetailsTo(dialog.selectedFiles().constFirst(), &error))
        m_window->showError(QStringLiteral("Save details"), error);
}

bool DiveImageTool::saveDetailsTo(const QString &path, QString *error) const
{
    return GraphImage::saveDetails(path, GraphImage::detailsLines(cells()), error);
}
