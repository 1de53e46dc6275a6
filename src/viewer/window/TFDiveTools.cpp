// The dive window's tools: information box, panning, bookmarks, gas panel, image copy, save and print.
#include "TFDive.h"

#include "BookmarkEdit.h"
#include "Bookmarks.h"
#include "DiveWindowHost.h"
#include "Folders.h"
#include "GraphImage.h"
#include "GraphLayout.h"
#include "GraphView.h"
#include "InfoBox.h"
#include "PanelMix.h"
#include "Rounding.h"
#include "ScreenPlace.h"
#include "TFBookmark.h"
#include "TFSetSAC.h"
#include "ViewerCursors.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolTip>

namespace {

constexpr int kBoxMinWidth = 120;

QFont arialBold12()
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    font.setBold(true);
    return font;
}

// A click on the box or on any of its lines closes it.
class ClickToClose : public QObject
{
public:
    ClickToClose(TFDive *dive) : QObject(dive), m_dive(dive) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            m_dive->HideInfoBox();
        return false;
    }

private:
    TFDive *m_dive;
};

} // namespace

void TFDive::createTools()
{
    m_timerClicks = new QTimer(this);
    m_timerClicks->setSingleShot(true);
    m_timerClicks->setInterval(QApplication::doubleClickInterval());
    connect(m_timerClicks, &QTimer::timeout, this, [this] { applyGesture(m_gesture.clickTimeout()); });

    m_panelInfo = new QFrame(this);
    m_panelInfo->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_panelInfo->setLineWidth(1);
    m_panelInfo->setAutoFillBackground(true);
    QPalette tip = m_panelInfo->palette();
    tip.setColor(QPalette::Window, QToolTip::palette().color(QPalette::ToolTipBase));
    tip.setColor(QPalette::WindowText, QToolTip::palette().color(QPalette::ToolTipText));
    m_panelInfo->setPalette(tip);
    m_panelInfo->setFont(QApplication::font("QTipLabel"));
    m_panelInfo->installEventFilter(new ClickToClose(this));
    const std::pair<const char *, int> buttons[] = {{"<<", -10}, {"<", -1}, {">", 1}, {">>", 10}};
    for (std::size_t i = 0; i < 4; ++i) {
        auto *button = new QPushButton(QString::fromLatin1(buttons[i].first), m_panelInfo);
        button->setFont(arialBold12());
        button->setFixedSize(24, 20);
        button->setFocusPolicy(Qt::NoFocus);
        const int step = buttons[i].second;
        connect(button, &QPushButton::clicked, this, [this, step] { BtnInfoNavClick(step); });
        m_infoButtons[i] = button;
    }
    m_panelInfo->hide();

    m_panelMix = new PanelMix(this);
    m_panelMix->hide();
    connect(m_panelMix, &PanelMix::setupClicked, this, &TFDive::SetupGasClick);
    connect(m_panelMix, &PanelMix::closeClicked, this, [this] {
        m_host->setGasMixesVisible(false);
        m_panelMix->hide();
    });
    m_bitBtnMix->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    connect(m_bitBtnMix, &QPushButton::clicked, this, &TFDive::BitBtnMixClick);

    m_popupDive = new QMenu(this);
    m_popupDive->addAction(QStringLiteral("Properties"), this, &TFDive::ButtonConfigClick);
    m_popupDive->addAction(QStringLiteral("Export data"), QKeySequence(Qt::CTRL | Qt::Key_E), this,
                           [this] { m_host->ExportGraphData(MasterIndex, this); });
    m_popupDive->addSeparator();
    m_popupDive->addAction(QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), this,
                           &TFDive::PopCopyClick);
    m_popupDive->addAction(QStringLiteral("Save image"), QKeySequence(Qt::CTRL | Qt::Key_S), this,
                           &TFDive::PopSaveImageAsClick);
    m_popupDive->addAction(QStringLiteral("Print image"), QKeySequence(Qt::CTRL | Qt::Key_P), this,
                           &TFDive::PopPrintClick);
    m_popupDive->addSeparator();
    m_popupDive->addAction(QStringLiteral("Insert bookmark"), this,
                           [this] { MenuPopBookmarkClick(m_popupPos); });
    m_deleteMenu = m_popupDive->addMenu(QStringLiteral("Delete bookmarks"));
    m_deleteMenu->addAction(QStringLiteral("Delete all"), this, [this] { deleteBookmark(-1); });
    m_deleteMenu->addSeparator();
    connect(m_deleteMenu, &QMenu::aboutToShow, this, &TFDive::MenuPopDeleteBookmarksClick);

    m_popupDetail = new QMenu(this);
    m_popupDetail->addAction(QStringLiteral("Save details"), this, &TFDive::MenuItemDetailsClick);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](QPoint pos) { m_popupDetail->exec(m_grid->viewport()->mapToGlobal(pos)); });

    // Ctrl with a letter, wherever the focus is in the window.
    const std::pair<int, std::function<void()>> keys[] = {
        {Qt::Key_C,
         [this] {
             PopCopyClick();
         }},
        {Qt::Key_E,
         [this] {
             m_host->ExportGraphData(MasterIndex, this);
         }},
        {Qt::Key_P,
         [this] {
             PopPrintClick();
         }},
        {Qt::Key_S,
         [this] {
             PopSaveImageAsClick();
         }},
    };
    for (const auto &[key, action] : keys) {
        auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        connect(shortcut, &QShortcut::activated, this, action);
    }
}

// ---- Information box

bool TFDive::MouseDeadTime(bool arm)
{
    if (arm)
        m_gesture.armDeadTime();
    return m_gesture.inDeadTime();
}

void TFDive::PBClick(QPoint globalPos)
{
    DropUpMemoClick();
    applyGesture(m_gesture.click(globalPos));
}

void TFDive::applyGesture(const PointerGesture::Reaction &r, QPoint pos)
{
    if (r.stopClickTimer)
        m_timerClicks->stop();
    if (r.hideInfo)
        HideInfoBox();
    if (r.click) {
        CleanInfoBox();
        MousePos = m_gesture.clickPoint();
        m_timerClicks->start();
    }
    if (r.grabCursor)
        m_pb->setCursor(ViewerCursors::cursor(ViewerCursors::HandMoveAll));
    if (r.pan)
        PBDragOver(pos);
    if (r.releaseCursor)
        m_pb->unsetCursor();
    if (r.showInfo)
        ShowInfoAtMouse();
    if (r.openProperties)
        ButtonConfigClick();
}

void TFDive::PBDragOver(QPoint pos)
{
    QScrollBar *hbar = m_sb->horizontalScrollBar();
    QScrollBar *vbar = m_sb->verticalScrollBar();
    const int h = hbar->value();
    const int v = vbar->value();
    QPoint grab = m_gesture.grabPoint();
    const int h2 = h + grab.x() - pos.x();
    const int v2 = v + grab.y() - pos.y();
    hbar->setValue(h2);
    vbar->setValue(v2);
    if (h2 < 0)
        grab.rx() -= h2;
    if (v2 < 0)
        grab.ry() -= v2;
    // At the end of a bar the grab point follows the pointer, so turning back moves at once.
    if (hbar->value() == h && h < h2)
        grab.setX(pos.x());
    if (vbar->value() == v && v < v2)
        grab.setY(pos.y());
    m_gesture.setGrabPoint(grab);
}

void TFDive::ShowInfoAtMouse()
{
    InfoData info;
    if (!BuildInfoData(graphInput(), m_pb->size(), m_pb->mapFromGlobal(MousePos), info)) {
        HideInfoBox();
        return;
    }
    PixelperRec = info.PixelperRec;
    CleanInfoBox();
    InvalidateOverlay(InfoBoxLine);
    InvalidateOverlay(InfoSpotRect);
    DrawInfoBox(info.Lines, info.MouseClick);
}

void TFDive::CleanInfoBox()
{
    for (QLabel *label : m_infoLabels)
        delete label;
    m_infoLabels.clear();
    m_panelInfo->update();
}

void TFDive::HideInfoBox()
{
    CleanInfoBox();
    if (m_panelInfo->isVisible()) {
        m_panelInfo->hide();
        InvalidateOverlay(InfoBoxLine);
        InvalidateOverlay(InfoSpotRect);
    }
}

void TFDive::InvalidateOverlay(const QRect &rect)
{
    const QRect r = QRect(rect.topLeft(), rect.bottomRight()).normalized();
    m_pb->update(r.adjusted(-2, -2, 2, 2));
}

void TFDive::DrawInfoBox(const QStringList &lines, QPoint mouseClick)
{
    const QFontMetrics fm(m_panelInfo->font());
    const int step = int(roundHalfEven(fm.height() * 1.25));
    int top = 5, widest = 0, bottom = 5;
    for (const QString &line : lines) {
        auto *label = new QLabel(line, m_panelInfo);
        label->adjustSize();
        label->move(10, top);
        label->setAttribute(Qt::WA_TransparentForMouseEvents); // its click reaches the box
        label->show();
        widest = std::max(widest, label->width());
        bottom = top + label->height();
        top += step;
        m_infoLabels.push_back(label);
    }
    const int w = std::max(kBoxMinWidth, widest + 20);
    const int buttonTop = bottom + 5;
    const int lefts[] = {w / 2 - 55, w / 2 - 27, w / 2 + 3, w / 2 + 31};
    for (std::size_t i = 0; i < 4; ++i)
        m_infoButtons[i]->move(lefts[i], buttonTop);
    m_panelInfo->setGeometry((m_sb->x() + m_sb->width()) / 2 - w / 2, m_sb->y() + 30, w,
                             buttonTop + m_infoButtons[0]->height() + 10);
    m_panelInfo->show();
    m_panelInfo->raise();
    const QPoint centre = m_pb->mapFrom(this, m_panelInfo->geometry().center());
    InfoBoxLine = QRect(centre, mouseClick);
    InfoSpotRect =
        QRect(QPoint(mouseClick.x() - 5, mouseClick.y() - 5), QPoint(mouseClick.x() + 5, mouseClick.y() + 5));
    InvalidateOverlay(InfoBoxLine);
    InvalidateOverlay(InfoSpotRect);
}

QStringList TFDive::infoBoxLines() const
{
    QStringList lines;
    for (const QLabel *label : m_infoLabels)
        lines << label->text();
    return lines;
}

void TFDive::BtnInfoNavClick(int step)
{
    const int x = int(roundHalfEven(MousePos.x() + step * PixelperRec));
    MousePos.setX(x != MousePos.x() ? x : MousePos.x() + (step > 0 ? 1 : -1));
    // Stepping past either end stays on the end sample instead of leaving the graph.
    const GraphLayout g = computeGraphLayout(graphInput(), m_pb->size());
    if (g.hasData && g.SegCount >= 3) {
        QPoint local = m_pb->mapFromGlobal(MousePos);
        local.setX(std::clamp(local.x(), g.x(1), g.x(g.SegCount - 2)));
        MousePos = m_pb->mapToGlobal(local);
    }
    CleanInfoBox();
    ShowInfoAtMouse();
}

// ---- Bookmarks

int TFDive::newMarkSecondsAt(QPoint viewportPos) const
{
    const QScrollBar *hbar = m_sb->horizontalScrollBar();
    // The scroll range as the graph's full width: the scroll box's width when it does not scroll.
    const int range = zoom() > 0 ? m_pb->width() : m_sb->width();
    const int xrspare = m_hasDive ? computeGraphLayout(graphInput(), m_pb->size()).xrspare : 0;
    return BookmarkEdit::newMarkSeconds(m_hasDive ? m_loaded.dive.Info.DiveTime : 0, viewportPos.x(),
                                        hbar->value(), range < 2 ? m_sb->width() : range, xrspare);
}

void TFDive::MenuPopBookmarkClick(QPoint viewportPos)
{
    if (!m_hasDive)
        return;
    TFBookmark dialog(this);
    placeOnScreen(&dialog, QPoint(x() + (width() - dialog.width()) / 2, y() + 28));
    dialog.PaintBox = m_pb;
    dialog.SmallInc = std::max(1, 60 / segsPerMin(m_loaded.X1SamplePeriodx4));
    connect(&dialog, &TFBookmark::timeChanged, this, [this](int seconds) {
        NewMarkSecs = seconds;
        m_pb->update();
    });
    NewBookmark = true;
    dialog.setSeconds(newMarkSecondsAt(viewportPos));
    if (dialog.exec() == QDialog::Accepted)
        insertBookmark(dialog.NewMarkSecs, dialog.Location, dialog.text());
    NewMarkSecs = 0;
    NewBookmark = false;
    m_pb->update();
}

bool TFDive::insertBookmark(int seconds, int location, const QString &text)
{
    if (text.trimmed().isEmpty())
        return false;
    QString error;
    if (!AddBookmark(seconds, location, DiveFile, text, &error)) {
        showError(QStringLiteral("Bookmarks"), error);
        return false;
    }
    DrawLayerDetails[glBookmark].Selected = true; // for this window only
    LoadBookMarks();
    m_pb->update();
    return true;
}

void TFDive::deleteBookmark(int index)
{
    std::vector<int> times;
    if (index < 0) {
        for (const GraphBookmark &mark : BookMarks)
            times.push_back(mark.DiveTime);
    } else if (index < int(BookMarks.size())) {
        times.push_back(BookMarks[std::size_t(index)].DiveTime);
    }
    // Every store entry this dive shows at that time goes, as the window matched them.
    for (const TBookMark &entry : Bookmarks()) {
        if (!entry.FileName.isEmpty() && DiveFile.contains(entry.FileName) &&
            std::find(times.begin(), times.end(), entry.DiveTime) != times.end())
            RemoveBookmark(entry);
    }
    QString error;
    if (!SaveBookmarks(&error))
        showError(QStringLiteral("Bookmarks"), error);
    ReloadBookmarks();
    LoadBookMarks();
    m_pb->update();
}

void TFDive::PopupMenuDivePopup()
{
    m_deleteMenu->menuAction()->setEnabled(!BookMarks.empty());
    MenuPopDeleteBookmarksClick();
}

void TFDive::MenuPopDeleteBookmarksClick()
{
    const QList<QAction *> actions = m_deleteMenu->actions();
    for (qsizetype i = 2; i < actions.size(); ++i) {
        m_deleteMenu->removeAction(actions[i]);
        delete actions[i];
    }
    const bool several = BookMarks.size() >= 2;
    actions[1]->setVisible(several);
    if (!several)
        return;
    for (int i = 0; i < int(BookMarks.size()); ++i) {
        const GraphBookmark &mark = BookMarks[std::size_t(i)];
        m_deleteMenu->addAction(BookmarkEdit::deleteCaption(mark.DiveTime, mark.Comment), this,
                                [this, i] { deleteBookmark(i); });
    }
}

// ---- Gas consumption panel

void TFDive::placePanelMix()
{
    const int extra = std::max(0, m_panelMix->rowCount() - 1);
    m_panelMix->move(m_sb->width() - m_panelMix->width() - 30,
                     m_sb->height() - PanelMix::kDesignedHeight - PanelMix::kRowStep * extra);
    m_panelMix->setVisible(m_host->gasMixesVisible() && m_hasDive);
    m_panelMix->raise();
}

void TFDive::BitBtnMixClick()
{
    m_host->setGasMixesVisible(!m_host->gasMixesVisible());
    m_panelMix->setVisible(m_host->gasMixesVisible() && m_hasDive);
    m_panelMix->raise();
}

void TFDive::SetupGasClick()
{
    // Other windows' panels point into the tank list that may change here.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *other = qobject_cast<TFDive *>(w); other && other != this && other->isVisible())
            other->close();
    }
    TFSetSAC dialog(this);
    placeOnScreen(&dialog,
                  QPoint(x() + width() - dialog.width() - 50, y() + height() - dialog.height() - 30));
    dialog.exec();
    m_panelMix->refreshTanks();
}

// ---- Image copy, save and print; summary text

void TFDive::showError(const QString &title, const QString &message)
{
    if (s_errorSink) {
        *s_errorSink = title + u'|' + message;
        return;
    }
    QMessageBox::critical(this, title, message);
}

QString TFDive::exportFolder() const
{
    return m_exportFolder.isEmpty() ? Folders::current().exportFolder : m_exportFolder;
}

QImage TFDive::snapshot()
{
    QImage image = m_pb->grab().toImage();
    // The graph draws the information box's leader line; the box is a panel above it. An image
    // carries both, as the window shows them.
    if (m_panelInfo->isVisible()) {
        QPainter painter(&image);
        painter.drawPixmap(m_pb->mapFrom(this, m_panelInfo->pos()), m_panelInfo->grab());
    }
    return image;
}

void TFDive::PopCopyClick()
{
    QApplication::clipboard()->setImage(snapshot());
}

void TFDive::PopSaveImageAsClick()
{
    QFileDialog dialog(this, QStringLiteral("Save image"), exportFolder());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    const QStringList filters{QStringLiteral("Jpeg (*.jpg)"), QStringLiteral("Gif (*.gif)"),
                              QStringLiteral("Bitmap (*.bmp)"), QStringLiteral("PNG (*.png)")};
    dialog.setNameFilters(filters);
    dialog.selectNameFilter(filters[1]);
    dialog.setDefaultSuffix(QStringLiteral("png"));
    dialog.selectFile(GraphImage::suggestedFileName(DiveFile));
    placeOnScreen(&dialog, pos() + QPoint(10, 50));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString path = dialog.selectedFiles().constFirst();
    m_exportFolder = QFileInfo(path).absolutePath() + u'/';
    QString error;
    if (!saveImageTo(path, &error) && !error.isEmpty())
        showError(QStringLiteral("Save image"), error);
}

bool TFDive::saveImageTo(const QString &path, QString *error)
{
    return GraphImage::saveByExtension(snapshot(), path, error);
}

void TFDive::PopPrintClick()
{
    QPrinter printer(QPrinter::HighResolution);
    if (QPrinterInfo::availablePrinters().isEmpty()) {
        // No printer installed: the dialog offers a PDF file.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(exportFolder() + GraphImage::suggestedFileName(DiveFile) +
                                  QStringLiteral(".pdf"));
    }
    QPrintDialog dialog(&printer, this);
    placeOnScreen(&dialog, pos() + QPoint(10, 50));
    if (dialog.exec() != QDialog::Accepted)
        return;
    printTo(printer);
}

void TFDive::printTo(QPrinter &printer)
{
    const QImage image = snapshot();
    QPainter painter;
    if (!painter.begin(&printer)) {
        showError(QStringLiteral("Print image"), QStringLiteral("The printer cannot be started."));
        return;
    }
    // The graph's text size as the screen shows it, in points, so the printer scales it to its own
    // resolution.
    QFont font = m_pb->font();
    const QFontInfo shown(font);
    font.setPointSizeF(shown.pixelSize() * 72.0 / std::max(1, m_pb->logicalDpiY()));
    painter.setFont(font);
    SummaryCells cells;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r)
            cells[std::size_t(c)][std::size_t(r)] = cellText(c, r);
    GraphImage::printPage(painter, image, windowTitle(), cells);
    painter.end();
}

void TFDive::MenuItemDetailsClick()
{
    QFileDialog dialog(this, QStringLiteral("Save details"), exportFolder());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter(QStringLiteral("Text (*.txt)"));
    dialog.setDefaultSuffix(QStringLiteral("txt"));
    dialog.selectFile(GraphImage::suggestedFileName(DiveFile));
    placeOnScreen(&dialog, pos() + QPoint(10, 50));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString error;
    if (!saveDetailsTo(dialog.selectedFiles().constFirst(), &error))
        showError(QStringLiteral("Save details"), error);
}

bool TFDive::saveDetailsTo(const QString &path, QString *error)
{
    SummaryCells cells;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r)
            cells[std::size_t(c)][std::size_t(r)] = cellText(c, r);
    return GraphImage::saveDetails(path, GraphImage::detailsLines(cells), error);
}
