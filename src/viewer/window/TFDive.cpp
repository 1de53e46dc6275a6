/*
 * Builds the window for one dive: a collapsible description memo at the top, the scrollable and
 * zoomable graph, an optional bookmark status line, the zoom slider, the three-by-four summary
 * grid and the buttons. LoadDiveFile fills everything from the dive file, and graphInput gathers
 * the window's state for GraphView on each paint. Mouse, wheel and focus events on the memo and
 * the graph arrive through eventFilter and drive the memo's opening and closing, the drag gestures
 * and the zoom. Settings shared between windows go through the DiveWindowHost. Closing writes the
 * edited notes and, if adjusted, the gas panel.
 */
#include "TFDive.h"

#include "DiveBookmarkTool.h"
#include "DiveDescription.h"
#include "DiveInfoBox.h"
#include "DiveView.h"
#include "DiveWindowHost.h"
#include "GraphView.h"
#include "LoadErrorText.h"
#include "MessageBox.h"
#include "PanelMix.h"
#include "ProfileGraph.h"
#include "Rounding.h"
#include "ScreenPlace.h"
#include "SummaryGrid.h"
#include "TFProp.h"
#include "TextFit.h"
#include "ViewerCursors.h"

#include <QApplication>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QFile>
#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSlider>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <numeric>

namespace {

const QString kPlaceholder = QStringLiteral("  [ enter the dive details or description here... ]");
constexpr QSize kClientSize(671, 435);
constexpr QSize kMinimumSize(600, 400);
constexpr int kMemoTop = 6;
constexpr int kMemoCollapsed = 23;
constexpr int kMemoExpanded = 88;
constexpr int kUpDownWidth = 17;
constexpr int kRowHeight = 17;
// Three 17-pixel rows plus 2 pixels of frame: 53.
constexpr int kGridHeight = 3 * kRowHeight + 2;
constexpr int kZoomWidth = 90;

QFont arial12(bool italic = false)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(12);
    font.setItalic(italic);
    return font;
}

} // namespace

TFDive::TFDive(DiveWindowHost *host)
    : QWidget(nullptr, Qt::Window), m_host(host), m_gesture(QApplication::startDragDistance())
{
    // Closing the window destroys it.
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(kMinimumSize);
    resize(kClientSize);
    createControls();
    ArrangeControls();
    // Defaults first, so the stored settings read at the end of the constructor override them.
    SetDefaultLayers(DrawLayerDetails);

    // The graph follows the interface font; the grid takes only its face.
    const QFont interfaceFont = QApplication::font();
    QFont graphFont = m_pb->font();
    graphFont.setFamily(interfaceFont.family());
    // A font set in points reports a pixel size of -1, so the size is copied in whichever unit the
    // interface font uses.
    if (interfaceFont.pixelSize() > 0)
        graphFont.setPixelSize(interfaceFont.pixelSize());
    else
        graphFont.setPointSizeF(interfaceFont.pointSizeF());
    m_pb->setFont(graphFont);
    QFont gridFont = m_grid->font();
    gridFont.setFamily(interfaceFont.family());
    // The grid keeps its 12-pixel size, which the fixed 17-pixel rows are sized for.
    m_grid->setFont(gridFont);

    ReadLayerSettings(DrawLayerDetails);
}

void TFDive::createControls()
{
    m_panelMemo = new QFrame(this);
    m_panelMemo->resize(100, kMemoCollapsed);
    // The placeholder is real text in the memo, shown in italics until setMemoUpright marks it as
    // gone.
    m_memo = new QPlainTextEdit(kPlaceholder);
    m_memo->setFrameShape(QFrame::NoFrame);
    m_memo->setFont(arial12(true));
    m_memo->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_memo->installEventFilter(this);
    auto *memoLayout = new QVBoxLayout(m_panelMemo);
    memoLayout->setContentsMargins(1, 1, 1, 1);
    memoLayout->addWidget(m_memo);

    // The up-down beside the memo: down opens the memo, up closes it.
    m_upDown = new QWidget(this);
    m_upDown->setFocusPolicy(Qt::StrongFocus);
    auto *upDownLayout = new QVBoxLayout(m_upDown);
    upDownLayout->setContentsMargins(0, 0, 0, 0);
    upDownLayout->setSpacing(0);
    auto *up = new QToolButton;
    up->setArrowType(Qt::UpArrow);
    auto *down = new QToolButton;
    down->setArrowType(Qt::DownArrow);
    for (QToolButton *b : {up, down}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        upDownLayout->addWidget(b);
    }
    // Moving the focus onto the up-down takes it from the memo, whose FocusOut collapses it;
    // focusing the memo expands it through its FocusIn.
    connect(up, &QToolButton::clicked, m_upDown, [this] { m_upDown->setFocus(); });
    connect(down, &QToolButton::clicked, m_memo, [this] { m_memo->setFocus(); });

    m_sb = new QScrollArea(this);
    m_pb = new GraphView(this);
    m_pb->setFont(arial12());
    m_sb->setWidget(m_pb);
    // At zoom 0 the graph fills the viewport; applyZoomSize turns this off for the other levels.
    m_sb->setWidgetResizable(true);
    m_pb->installEventFilter(this);

    m_labelStatus = new QLabel(this);
    m_labelStatus->setObjectName(QStringLiteral("LabelStatus"));
    m_labelStatus->hide();

    m_label1 = new QLabel(QStringLiteral(" -  zoom  +"), this);
    m_label1->installEventFilter(this);
    m_zoomBar = new QSlider(Qt::Horizontal, this);
    m_zoomBar->setRange(0, 6);
    m_zoomBar->setPageStep(1);
    m_zoomBar->setTickPosition(QSlider::TicksBelow);
    // The info box is hidden before the graph changes size, since its line and spot belong to the
    // old layout.
    connect(m_zoomBar, &QSlider::valueChanged, this, [this] {
        m_infoBox->hide();
        applyZoomSize();
    });

    m_grid = new QTableWidget(3, 4, this);
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_grid->verticalHeader()->setDefaultSectionSize(kRowHeight);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setFont(arial12());
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &TFDive::StringGridDblClick);

    m_buttonConfig = new QPushButton(QStringLiteral("Properties"), this);
    m_buttonBack = new QPushButton(QStringLiteral("<<"), this);
    m_buttonNext = new QPushButton(QStringLiteral(">>"), this);
    m_buttonClose = new QPushButton(QStringLiteral("Close"), this);
    m_bitBtnMix = new QPushButton(this);
    m_bitBtnMix->resize(33, 25);
    m_bitBtnMix->setToolTip(QStringLiteral("Gas consumption rate per minute (SAC)"));
    m_buttonConfig->resize(65, 25);
    m_buttonBack->resize(33, 25);
    m_buttonNext->resize(33, 25);
    m_buttonClose->resize(65, 25);
    for (QPushButton *button : {m_buttonConfig, m_buttonBack, m_buttonNext, m_buttonClose})
        TextFit::widen(button);
    connect(m_buttonConfig, &QPushButton::clicked, this, &TFDive::ButtonConfigClick);
    connect(m_buttonBack, &QPushButton::clicked, this, [this] { ButtonBackNextClick(-1); });
    connect(m_buttonNext, &QPushButton::clicked, this, [this] { ButtonBackNextClick(1); });
    connect(m_buttonClose, &QPushButton::clicked, this, &QWidget::close);

    // Ctrl alone with B or N steps through the dives, wherever the focus is.
    auto *back = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_B), this);
    connect(back, &QShortcut::activated, this, [this] { ButtonBackNextClick(-1); });
    auto *next = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_N), this);
    connect(next, &QShortcut::activated, this, [this] { ButtonBackNextClick(1); });
    createTools();

    m_panelMemo->raise(); // an expanded memo lies over the graph
    // The memo is first in the tab order, yet only the user enters it: the window starts on the
    // up-down, so opening a dive neither drops the memo down nor counts it as edited.
    m_upDown->setFocus();
}

void TFDive::ArrangeControls()
{
    const int cw = width();
    const int ch = height();
    const int L = 8; // left edge of the scroll box

    // The memo keeps its current height, so rearranging does not collapse an open memo.
    m_panelMemo->setGeometry(L, kMemoTop, cw - L - kUpDownWidth - L - 5, m_panelMemo->height());
    m_upDown->setGeometry(m_panelMemo->x() + m_panelMemo->width() + 2, kMemoTop, kUpDownWidth,
                          kMemoCollapsed);

    const int sbTop = kMemoTop + kMemoCollapsed + 4;
    // isVisibleTo works before the window is shown; a hidden status line takes no height.
    const int statusHeight = m_labelStatus->isVisibleTo(this) ? m_labelStatus->fontMetrics().height() : 0;
    // For the 671 by 435 start size without a status line, the scroll box starts at y 33 and is
    // 435 - 33 - 4 - 53 - 8 = 337 pixels high.
    m_sb->setGeometry(L, sbTop, cw - 2 * L,
                      ch - sbTop - L / 2 - kGridHeight - L - (statusHeight > 0 ? statusHeight + 2 : 0));
    m_labelStatus->setGeometry(L, m_sb->y() + m_sb->height() + 1, cw - 2 * L, statusHeight);

    const int zoomWidth = TextFit::labelWidth(m_label1, kZoomWidth);
    const int gridLeft = L + zoomWidth + 4;
    // The grid sits 8 pixels above the bottom edge: y 374 in a 435-pixel window.
    const int gridTop = ch - L - kGridHeight;
    // The grid gets the width left after the zoom column, the three lower-row buttons and the
    // gaps.
    const int gridWidth =
        cw - gridLeft - m_buttonBack->width() - m_buttonNext->width() - m_buttonClose->width() - 3 * L;
    m_grid->setGeometry(gridLeft, gridTop, gridWidth, kGridHeight);

    m_label1->setGeometry(L, gridTop, zoomWidth, 16);
    m_zoomBar->setGeometry(L, m_label1->y() + m_label1->height() + 2, zoomWidth, 28);

    // The buttons form two rows to the right of the grid: the mix and Properties buttons on top,
    // and Back, Next and Close below.
    const int x0 = m_grid->x() + m_grid->width() + L;
    m_bitBtnMix->move(x0, gridTop + 2);
    m_buttonConfig->move(x0 + m_bitBtnMix->width() + 10, gridTop + 2);
    m_buttonBack->move(x0, gridTop + m_buttonBack->height() + 8);
    m_buttonNext->move(x0 + m_buttonBack->width() + 6, m_buttonBack->y());
    m_buttonClose->move(x0 + m_buttonBack->width() + m_buttonNext->width() + 12,
                        gridTop + m_buttonConfig->height() + 8);
}

QWidget *TFDive::paintBox() const
{
    return m_pb;
}

GraphInput TFDive::graphInput() const
{
    GraphInput in;
    // Without a dive the dive fields keep their defaults; the view state below is filled in every
    // case.
    if (m_hasDive) {
        in.SWDive = &m_loaded.dive;
        in.X1SamplePeriodx4 = m_loaded.X1SamplePeriodx4;
        in.Base_Units = m_loaded.Base_Units;
        in.max_pp = max_pp;
        in.Mixes = Mixes.Mixes;
        in.BookMarks = m_bookmarks->marks();
    }
    in.DrawLayerDetails = DrawLayerDetails;
    in.DiveFile = DiveFile;
    in.ZoomLevel = zoom();
    in.NewBookmark = m_bookmarks->inserting();
    in.NewMarkSecs = m_bookmarks->newMarkSeconds();
    in.PanelInfoVisible = m_infoBox->panel()->isVisible();
    in.InfoBoxLine = m_infoBox->line();
    in.InfoSpotRect = m_infoBox->spot();
    in.font = m_pb->font();
    // The cache lives in the window, so it outlasts each paint's GraphInput; LoadDiveFile clears
    // it.
    in.cache = &m_graphCache;
    return in;
}

void TFDive::showLoadError(const QString &message)
{
    // The box has no parent and is placed from the main window's corner, since a failed load
    // deletes this window.
    MessageBox::showAt(nullptr, QMessageBox::Critical, message,
                       m_host->mainWindowGeometry().topLeft() + QPoint(30, 100));
}

bool TFDive::LoadDiveFile()
{
    // All state from an earlier dive is dropped before loading, so a failed load leaves none of it
    // behind.
    m_hasDive = false;
    m_graphCache.clear();
    m_loaded = DiveLoadResult();
    if (!LoadDiveRecord(DiveFile, m_loaded)) {
        showLoadError(LoadErrorText(m_loaded.LoadError));
        // The window deletes itself later; a caller seeing false must not use it again.
        deleteLater();
        return false;
    }
    // A header without samples: the graph says it cannot show the dive.
    m_hasDive = m_loaded.dive.Info.SegCount > 0 && !m_loaded.dive.Segment.empty();
    if (!m_hasDive) {
        m_pb->update();
        return true;
    }
    QString notesError;
    // No lines and no error means the dive has no notes, and the placeholder stays.
    if (const auto lines =
            DiveDescription::loadLines(m_loaded.dive.Info.Description, DiveFile, &notesError)) {
        m_memo->setPlainText(lines->join(u'\n'));
        setMemoUpright();
    } else if (!notesError.isEmpty()) {
        // The notes cannot be shown, so they cannot be edited either: closing keeps them as they are.
        m_memo->setEnabled(false);
        showLoadError(QStringLiteral("File error|") + notesError);
    }
    fillGrid();
    // The mixes are built before the gas panel, which makes one row from each.
    max_pp = maxPartialPressure(m_loaded.dive);
    Mixes = buildMixes(m_loaded.dive, m_loaded.X1SamplePeriodx4, m_loaded.Base_Units);
    m_panelMix->BuildGasPanel(Mixes.MixGases, DiveFile);
    placePanelMix();
    LoadBookMarks();
    m_pb->update();
    return true;
}

void TFDive::LoadBookMarks()
{
    m_bookmarks->load();
    showBookmarkStatus();
}

QString TFDive::bookmarkStatus() const
{
    // Nothing to report when the bookmark layer is shown or the dive has none; 3 hidden marks give
    // "3 bookmarks (hidden: see Properties)".
    if (DrawLayerDetails[glBookmark].Selected || m_bookmarks->marks().empty())
        return {};
    const int count = int(m_bookmarks->marks().size());
    return count == 1 ? QStringLiteral("1 bookmark (hidden: see Properties)")
                      : QStringLiteral("%1 bookmarks (hidden: see Properties)").arg(count);
}

void TFDive::showBookmarkStatus()
{
    // Bookmarks are off by default; a line under the graph says they exist, so none seem lost.
    const QString text = bookmarkStatus();
    // Re-layout happens only when the text or the line's visibility changes, because the line
    // takes height from the scroll box.
    if (text == m_labelStatus->text() && m_labelStatus->isVisibleTo(this) == !text.isEmpty())
        return;
    m_labelStatus->setText(text);
    m_labelStatus->setVisible(!text.isEmpty());
    ArrangeControls();
    applyZoomSize();
}

void TFDive::setMemoUpright()
{
    QFont upright = m_memo->font();
    upright.setItalic(false);
    upright.setFamily(QApplication::font().family());
    m_memo->setFont(upright);
    // Marks the memo's text as the dive's own notes from now on.
    m_placeholder = false;
}

void TFDive::fillGrid()
{
    if (!m_hasDive)
        return;
    const SummaryCells cells =
        summaryCells({&m_loaded.dive.Info, m_loaded.IsTDCDive, m_host->longTime(), m_loaded.FirmwareText});
    // The cells come column by column, so cells[c][r] goes to grid row r and column c.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r)
            m_grid->setItem(r, c, new QTableWidgetItem(cells[c][r]));
    m_grid->clearSelection();
    // No cell is left highlighted.
    m_grid->setCurrentCell(-1, -1);
    // The window is widened first, since the column widths are shared out from the grid's width.
    fitWindowToGrid();
    fitGridColumns();
}

std::array<int, 4> TFDive::gridTextWidths() const
{
    std::array<int, 4> widths{};
    for (int c = 0; c < 4; ++c)
        widths[c] = TextFit::columnWidth(m_grid, c, 0);
    return widths;
}

void TFDive::fitWindowToGrid()
{
    // The grid takes what the window's width leaves it; the window is made wide enough for its texts.
    const std::array<int, 4> widths = gridTextWidths();
    // With text widths 120, 90, 110 and 100 and a 1-pixel frame, the grid needs 422; a 671-pixel
    // window with a 300-pixel grid then needs at least 671 - 300 + 422 = 793.
    const int gridNeed = std::accumulate(widths.begin(), widths.end(), 2 * m_grid->frameWidth());
    const int minimum = std::max(kMinimumSize.width(), width() - m_grid->width() + gridNeed);
    setMinimumWidth(minimum);
    if (width() < minimum)
        resize(minimum, height());
}

void TFDive::fitGridColumns()
{
    // A quarter each as drawn; where a text needs more, each column gets its text and a share of the rest.
    const int inner = m_grid->width() - 2 * m_grid->frameWidth();
    const std::array<int, 4> widths = gridTextWidths();
    const int total = std::accumulate(widths.begin(), widths.end(), 0);
    // Inner width 400 gives quarters of 100; texts of 80, 90, 120 and 60 do not all fit, so the 50
    // pixels left over give 12 to each: 92, 102, 132 and 72. When the texts exceed the grid, each
    // column gets its text width only.
    const bool quartersFit = std::all_of(widths.begin(), widths.end(), [&](int w) { return w <= inner / 4; });
    for (int c = 0; c < 4; ++c)
        m_grid->horizontalHeader()->resizeSection(
            c, quartersFit ? inner / 4 : widths[c] + std::max(0, inner - total) / 4);
}

QString TFDive::cellText(int column, int row) const
{
    const QTableWidgetItem *item = m_grid->item(row, column);
    // Empty when the cell was never filled, as when no dive is loaded.
    return item ? item->text() : QString();
}

int TFDive::zoom() const
{
    return m_zoomBar->value();
}

void TFDive::setZoom(int level)
{
    // Out-of-range levels stick at the ends, so scrolling past level 6 stays at 6.
    m_zoomBar->setValue(std::clamp(level, 0, 6));
}

void TFDive::applyZoomSize()
{
    if (zoom() == 0) {
        m_sb->setWidgetResizable(true);
    } else {
        m_sb->setWidgetResizable(false);
        const double factor = zoomFactor(zoom());
        // The graph is the scroll box's size times the zoom factor, rounded half to even.
        m_pb->resize(int(roundHalfEven(m_sb->width() * factor)), int(roundHalfEven(m_sb->height() * factor)));
    }
    m_pb->update();
}

void TFDive::resizeEvent(QResizeEvent *event)
{
    // Rearranging, collapsing the memo and hiding the stale info box are all needed, because each
    // depends on the old size.
    QWidget::resizeEvent(event);
    // Anchored controls keep the arrangement's distances to the edges.
    ArrangeControls();
    fitGridColumns();
    MemoDescriptionExit();
    m_infoBox->hide();
    placePanelMix();
    applyZoomSize();
}

void TFDive::wheelEvent(QWheelEvent *event)
{
    const QPoint global = event->globalPosition().toPoint();
    const QRect visible = m_sb->viewport()->rect().intersected(
        QRect(m_pb->mapTo(m_sb->viewport(), QPoint(0, 0)), m_pb->size()));
    // Only a wheel over the visible part of the graph zooms: turning it toward the user (negative
    // delta) zooms in, away zooms out.
    if (visible.contains(m_sb->viewport()->mapFromGlobal(global)))
        setZoom(zoom() + (event->angleDelta().y() < 0 ? 1 : -1));
    // Accepted in every case, so the wheel never scrolls the graph or reaches the parent.
    event->accept();
}

void TFDive::mousePressEvent(QMouseEvent *event)
{
    // A click anywhere on the window background closes the memo.
    DropUpMemoClick();
    QWidget::mousePressEvent(event);
}

bool TFDive::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_memo) {
        // Memo events are watched but not consumed, so the memo still gets its keys and focus
        // changes.
        if (event->type() == QEvent::FocusIn)
            MemoDescriptionEnter();
        else if (event->type() == QEvent::FocusOut)
            MemoDescriptionExit();
        else if (event->type() == QEvent::KeyPress)
            memoKeyPress(static_cast<QKeyEvent *>(event)->key());
    } else if (watched == m_pb) {
        switch (event->type()) {
        case QEvent::MouseButtonDblClick:
            // Consumed here, so the graph widget gets no double click of its own.
            applyGesture(m_gesture.doubleClick());
            return true;
        case QEvent::MouseButtonPress: {
            DropUpMemoClick();
            const auto *mouse = static_cast<QMouseEvent *>(event);
            m_gesture.press(mouse->position().toPoint(), mouse->button() == Qt::LeftButton, zoom() > 0);
            break;
        }
        case QEvent::MouseMove: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            const QPoint pos = mouse->position().toPoint();
            applyGesture(m_gesture.move(pos, mouse->buttons() & Qt::LeftButton), pos);
            break;
        }
        case QEvent::MouseButtonRelease: {
            const auto *mouse = static_cast<QMouseEvent *>(event);
            const QPoint global = mouse->globalPosition().toPoint();
            // A left click that did not become a drag also closes the memo.
            if (mouse->button() == Qt::LeftButton && !m_gesture.dragging())
                DropUpMemoClick();
            applyGesture(m_gesture.release(global, mouse->button() == Qt::LeftButton));
            break;
        }
        case QEvent::ContextMenu: {
            const auto *menu = static_cast<QContextMenuEvent *>(event);
            // The click position is kept in viewport coordinates; the menu is prepared for it
            // before it opens.
            m_popupPos = m_pb->mapTo(m_sb->viewport(), menu->pos());
            PopupMenuDivePopup();
            m_popupDive->exec(menu->globalPos());
            return true;
        }
        case QEvent::Wheel:
            // Consumed, so the scroll area does not scroll as well.
            wheelEvent(static_cast<QWheelEvent *>(event));
            return true;
        default:
            break;
        }
    } else if (watched == m_label1 && event->type() == QEvent::MouseButtonPress) {
        DropUpMemoClick();
    }
    return QWidget::eventFilter(watched, event);
}

void TFDive::MemoDescriptionEnter()
{
    m_infoBox->hide();
    // Entering the memo is enough to mark it as edited; saveDescription's plan then decides
    // whether anything changed.
    m_edited = true;
    expandMemo();
    m_panelMemo->setFrameStyle(QFrame::Panel | QFrame::Raised);
    // The placeholder is cleared on first entry, so it is never saved as notes.
    if (m_placeholder) {
        m_memo->clear();
        setMemoUpright();
    }
}

void TFDive::expandMemo()
{
    const int lines = m_memo->document()->blockCount();
    const int h = QFontInfo(m_memo->font()).pixelSize();
    int height = kMemoExpanded;
    // Under 4 lines the memo opens to 88 pixels; with 16-pixel text and 6 lines it needs 16 * 1.25
    // * 10 = 200, capped at the window height less 100.
    if (lines >= 4)
        height = std::min(int(roundHalfEven(h * 1.25 * (lines + 4))), this->height() - 100);
    // Never below the collapsed height, even in a window under 123 pixels high.
    m_panelMemo->resize(m_panelMemo->width(), std::max(height, kMemoCollapsed));
    // A tall memo would lie under the gas panel.
    if (lines >= 4 && m_panelMix->y() < m_panelMemo->y() + m_panelMemo->height())
        m_panelMix->hide();
}

void TFDive::memoKeyPress(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        // The line count is taken before the memo adds the new line, since the filter sees the key
        // first.
        const int lines = m_memo->document()->blockCount();
        const int h = QFontInfo(m_memo->font()).pixelSize();
        // With 16-pixel text, 4 lines need 80 pixels, which reaches 88 - 22 = 66, so the memo
        // grows.
        if (roundHalfEven(h * 1.25 * lines) >= m_memo->height() - 22)
            expandMemo();
    } else if (key == Qt::Key_Escape) {
        // Moving the focus away collapses the memo through its FocusOut; the explicit call also
        // covers a memo that had no focus.
        m_upDown->setFocus();
        MemoDescriptionExit();
    }
}

void TFDive::MemoDescriptionExit()
{
    m_panelMemo->resize(m_panelMemo->width(), kMemoCollapsed);
    m_panelMemo->setFrameStyle(QFrame::NoFrame);
    // The cursor returns to the start, so the collapsed memo shows the first line.
    m_memo->moveCursor(QTextCursor::Start);
    // The gas panel, hidden by a tall memo, returns only when the host shows gas mixes and a dive
    // is loaded.
    m_panelMix->setVisible(m_host->gasMixesVisible() && m_hasDive);
}

void TFDive::DropUpMemoClick()
{
    if (m_memo->hasFocus())
        m_upDown->setFocus();
    MemoDescriptionExit();
}

void TFDive::ButtonBackNextClick(int direction)
{
    m_host->NextBack(direction, this);
}

void TFDive::StringGridDblClick()
{
    // Only the times change; the memo's unsaved edits stay as they are.
    m_host->setLongTime(!m_host->longTime());
    fillGrid();
}

void TFDive::ButtonConfigClick()
{
    // A gesture in progress must not carry on once the modal dialog has closed.
    m_gesture.reset();
    m_pb->unsetCursor();
    TFProp prop(DrawLayerDetails, &m_host->customColors(), this);
    placeOnScreen(&prop, pos() + QPoint(25, 25));
    const int result = prop.exec();
    if (result == QDialog::Accepted) {
        DrawLayerDetails = prop.DrawLayerDetails;
        SaveLayerSettings(DrawLayerDetails);
    } else if (result == TFProp::ResetResult) {
        SetDefaultLayers(DrawLayerDetails);
        SaveLayerSettings(DrawLayerDetails);
    }
    if (prop.Modified)
        m_pb->update();
    // The bookmark layer may have been switched on or off, which changes the status line.
    showBookmarkStatus();
    // The click that closed the dialog must not start a drag.
    MouseDeadTime(true);
}

void TFDive::saveDescription()
{
    // Untouched notes stay where they are, even short ones read from the side file: a window opened
    // and closed without entering the memo changes no file.
    if (!m_hasDive || m_placeholder || !m_edited || !m_memo->isEnabled())
        return;
    const QStringList lines = m_memo->toPlainText().split(u'\n');
    const DiveDescription::Plan plan = DiveDescription::plan(lines, m_loaded.dive.Info.Description);
    const QString side = DiveDescription::sideFileName(DiveFile);
    QString error;
    const auto failed = [&] {
        showError(QStringLiteral("File error"), error);
    };
    if (plan.toSideFile) {
        // The notes reach the side file before the header lets go of the old ones.
        if (!DiveDescription::writeSideFile(side, lines, &error))
            return failed();
        // When the header needs no change, the side file alone carries the notes.
        if (!plan.changed)
            return;
        if (!DiveDescription::writeToDiveFile(DiveFile, plan.description, &error))
            return failed();
        m_host->diveDetailsChanged();
        return;
    }
    if (plan.changed) {
        // The side file stays while the header could not take the notes.
        if (!DiveDescription::writeToDiveFile(DiveFile, plan.description, &error))
            return failed();
        m_host->diveDetailsChanged();
    }
    // Reached only when the header holds the notes, either just written or already current, so the
    // side file is no longer needed.
    QFile::remove(side);
}

void TFDive::closeEvent(QCloseEvent *event)
{
    saveDescription();
    // The gas panel is saved only after an edit, and only when a dive is loaded.
    if (m_hasDive && m_panelMix->MixesAdjusted)
        m_panelMix->SaveGasPanel();
    // The window closes even when a save failed; the failure was already reported.
    event->accept();
}
