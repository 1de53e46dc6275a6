// The dive window's tools: pointer on the graph, pop-up menus and keys, gas panel, error boxes.
#include "TFDive.h"

#include "DiveBookmarkTool.h"
#include "DiveImageTool.h"
#include "DiveInfoBox.h"
#include "DiveWindowHost.h"
#include "GraphView.h"
#include "MessageBox.h"
#include "PanelMix.h"
#include "ScreenPlace.h"
#include "TFSetSAC.h"
#include "ViewerCursors.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>

// Builds the click timer, the info box, the bookmark and image tools, the gas panel, both pop-up
// menus and the window shortcuts. It dereferences m_pb, m_sb, m_grid and m_bitBtnMix, so those
// controls must already exist when this runs.
void TFDive::createTools()
{
    m_timerClicks = new QTimer(this);
    m_timerClicks->setSingleShot(true);
    // The timer runs for the system double-click time, so a single click is only resolved after no
    // second click came. On timeout, the gesture's clickTimeout reaction goes through applyGesture
    // like any other reaction.
    m_timerClicks->setInterval(QApplication::doubleClickInterval());
    connect(m_timerClicks, &QTimer::timeout, this, [this] { applyGesture(m_gesture.clickTimeout()); });

    // The box gets a callback rather than a copy of the graph input, so it reads graphInput() at
    // the moment it needs it.
    m_infoBox = new DiveInfoBox(this, m_pb, m_sb, [this] { return graphInput(); });
    m_bookmarks = new DiveBookmarkTool(this);
    m_images = new DiveImageTool(this, m_host);

    m_panelMix = new PanelMix(this);
    m_panelMix->hide();
    connect(m_panelMix, &PanelMix::setupClicked, this, &TFDive::SetupGasClick);
    // The visibility flag lives on the host, so clearing it here also keeps the panel hidden on
    // the next placePanelMix or BitBtnMixClick.
    connect(m_panelMix, &PanelMix::closeClicked, this, [this] {
        m_host->setGasMixesVisible(false);
        m_panelMix->hide();
    });
    m_bitBtnMix->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    connect(m_bitBtnMix, &QPushButton::clicked, this, &TFDive::BitBtnMixClick);

    m_popupDive = new QMenu(this);
    m_popupDive->addAction(QStringLiteral("Properties"), this, &TFDive::ButtonConfigClick);
    // The same Ctrl keys are bound again below through QShortcut objects on the window, so they
    // also work while this menu is closed.
    m_popupDive->addAction(QStringLiteral("Export data"), QKeySequence(Qt::CTRL | Qt::Key_E), this,
                           [this] { m_host->ExportGraphData(MasterIndex, this); });
    m_popupDive->addSeparator();
    m_popupDive->addAction(QStringLiteral("Copy"), QKeySequence(Qt::CTRL | Qt::Key_C), m_images,
                           &DiveImageTool::copy);
    m_popupDive->addAction(QStringLiteral("Save image"), QKeySequence(Qt::CTRL | Qt::Key_S), m_images,
                           &DiveImageTool::saveImageAs);
    m_popupDive->addAction(QStringLiteral("Print image"), QKeySequence(Qt::CTRL | Qt::Key_P), m_images,
                           &DiveImageTool::print);
    m_popupDive->addSeparator();
    // m_popupPos holds the viewport position where the menu opened, so the bookmark lands where
    // the user right-clicked, not where the pointer ends up.
    m_popupDive->addAction(QStringLiteral("Insert bookmark"), this,
                           [this] { m_bookmarks->insertAt(m_popupPos); });
    // The bookmark tool owns its delete entries; PopupMenuDivePopup asks it to prepare them each
    // time the menu is about to show.
    m_bookmarks->addDeleteMenu(m_popupDive);

    m_popupDetail = new QMenu(this);
    m_popupDetail->addAction(QStringLiteral("Save details"), m_images, &DiveImageTool::saveDetailsAs);
    m_grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid, &QWidget::customContextMenuRequested, this,
            [this](QPoint pos) { m_popupDetail->exec(m_grid->viewport()->mapToGlobal(pos)); });

    // Ctrl with a letter, wherever the focus is in the window.
    const std::pair<int, std::function<void()>> keys[] = {
        {Qt::Key_C,
         [this] {
             m_images->copy();
         }},
        {Qt::Key_E,
         [this] {
             m_host->ExportGraphData(MasterIndex, this);
         }},
        {Qt::Key_P,
         [this] {
             m_images->print();
         }},
        {Qt::Key_S,
         [this] {
             m_images->saveImageAs();
         }},
    };
    // Each shortcut is parented to the window, so with Qt's default window context it fires
    // wherever the focus is inside this window.
    for (const auto &[key, action] : keys) {
        auto *shortcut = new QShortcut(QKeySequence(Qt::CTRL | key), this);
        connect(shortcut, &QShortcut::activated, this, action);
    }
}

// ---- Pointer on the graph

bool TFDive::MouseDeadTime(bool arm)
{
    // Calling with false only asks whether the dead time is still running, without restarting it.
    if (arm)
        m_gesture.armDeadTime();
    return m_gesture.inDeadTime();
}

void TFDive::PBClick(QPoint globalPos)
{
    // Collapses the memo first, so the graph is uncovered before the click's reaction applies.
    DropUpMemoClick();
    applyGesture(m_gesture.click(globalPos));
}

// The steps run in a fixed order. The timer is stopped and the box hidden before a new click
// restarts them. The cursor is grabbed before panning and released after it. showInfo comes last,
// so the box appears with its new point set. pos is used only for panning.
void TFDive::applyGesture(const PointerGesture::Reaction &r, QPoint pos)
{
    if (r.stopClickTimer)
        m_timerClicks->stop();
    if (r.hideInfo)
        m_infoBox->hide();
    // A new click clears the box and records its point, but does not show the box. The box waits
    // until the timer's timeout reaction asks for showInfo.
    if (r.click) {
        m_infoBox->clear();
        m_infoBox->setPoint(m_gesture.clickPoint());
        m_timerClicks->start();
    }
    if (r.grabCursor)
        m_pb->setCursor(ViewerCursors::cursor(ViewerCursors::HandMoveAll));
    if (r.pan)
        PBDragOver(pos);
    if (r.releaseCursor)
        m_pb->unsetCursor();
    if (r.showInfo)
        m_infoBox->show();
    if (r.openProperties)
        ButtonConfigClick();
}

// Scrolls by the distance from the grab point to the pointer. With grab x 100, pointer 80 and bar
// value 50, h2 = 70, so the content follows the pointer. The bars clamp out-of-range values, and
// the grab point is then corrected.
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
    // At the low end, take h = 10, grab x 100 and pointer 130. That gives h2 = -20, the bar stops
    // at 0, and the grab x becomes 120. Moving back right of 120 then scrolls again at once.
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

QFrame *TFDive::panelInfo() const
{
    return m_infoBox->panel();
}

QStringList TFDive::infoBoxLines() const
{
    return m_infoBox->lines();
}

void TFDive::PopupMenuDivePopup()
{
    m_bookmarks->prepareDeleteMenu();
}

// ---- Gas consumption panel

void TFDive::placePanelMix()
{
    // Each row beyond the first lifts the panel by kRowStep. With 3 rows, extra = 2 and y = height
    // − kDesignedHeight − 2·kRowStep. Zero rows are treated like one.
    const int extra = std::max(0, m_panelMix->rowCount() - 1);
    m_panelMix->move(m_sb->width() - m_panelMix->width() - 30,
                     m_sb->height() - PanelMix::kDesignedHeight - PanelMix::kRowStep * extra);
    // The panel shows only while the host's flag is set and a dive is loaded.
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
        // Closing a window here goes through its close handling before the modal dialog opens.
        if (auto *other = qobject_cast<TFDive *>(w); other && other != this && other->isVisible())
            other->close();
    }
    TFSetSAC dialog(this);
    placeOnScreen(&dialog,
                  QPoint(x() + width() - dialog.width() - 50, y() + height() - dialog.height() - 30));
    dialog.exec();
    // The dialog may have rewritten the tank list, so the panel rereads its tanks once the dialog
    // closes.
    m_panelMix->refreshTanks();
}

// ---- Errors

void TFDive::showError(const QString &title, const QString &message)
{
    // Title and text travel to MessageBox::show as one string joined by '|'.
    MessageBox::show(this, QMessageBox::Critical, title + u'|' + message);
}
