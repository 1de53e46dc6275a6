#pragma once

#include "DiveLoader.h"
#include "DiveSeries.h"
#include "DrawLayers.h"
#include "GraphInput.h"
#include "ProfileGraph.h"

#include <QImage>
#include <QStringList>
#include <QWidget>

#include <array>
#include <chrono>

class DiveWindowHost;
class GraphView;
class QFrame;
class QLabel;
class QMenu;
class PanelMix;
class QPrinter;
class QTimer;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QSlider;
class QTableWidget;

// One dive in its own top-level window: summary grid, profile graph, description memo. Closing it
// writes changed notes back into the dive file; the window then frees itself.
class TFDive : public QWidget
{
    Q_OBJECT
public:
    explicit TFDive(DiveWindowHost *host);

    // Loads DiveFile; may run again on the same window. On a refused file the error box shows and the
    // window releases itself.
    bool LoadDiveFile();
    void LoadBookMarks();
    void ButtonConfigClick();
    void setZoom(int level);
    int zoom() const;
    QString cellText(int column, int row) const;
    QPlainTextEdit *memo() const { return m_memo; }
    QFrame *panelMemo() const { return m_panelMemo; }
    QWidget *paintBox() const;
    // Test hook: load errors are recorded here instead of shown in a box when set.
    static QString *s_errorSink;

    int Tag = 0; // the dive number
    QString DiveFile;
    int MasterIndex = -1;
    TDrawLayerDetailsArray DrawLayerDetails;
    std::vector<GraphBookmark> BookMarks;
    // Derived at load: largest partial pressure, gas switch samples and mixes.
    float max_pp = 0;
    DiveMixes Mixes;
    GraphInput graphInput() const;

    // The information box (single click on the graph, stepping buttons).
    QPoint MousePos; // screen position of the inspected point
    double PixelperRec = 0;
    QRect InfoBoxLine;
    QRect InfoSpotRect;
    void PBClick(QPoint globalPos);
    void PBDblClick();
    void ShowInfoAtMouse();
    void HideInfoBox();
    void BtnInfoNavClick(int step);
    QFrame *panelInfo() const { return m_panelInfo; }
    QStringList infoBoxLines() const;
    // Arms the 100 ms in which a mouse-down starts no drag; says whether it is still running.
    bool MouseDeadTime(bool arm);
    QScrollArea *scrollBox() const { return m_sb; }

    // Bookmarks.
    bool NewBookmark = false;
    int NewMarkSecs = 0;
    // The time a bookmark inserted at a point of the scroll box's viewport would get.
    int newMarkSecondsAt(QPoint viewportPos) const;
    void MenuPopBookmarkClick(QPoint viewportPos);
    bool insertBookmark(int seconds, int location, const QString &text);
    // index -1 deletes every bookmark of the dive.
    void deleteBookmark(int index);

    // Gas consumption panel.
    PanelMix *panelMix() const { return m_panelMix; }
    void BitBtnMixClick();
    void SetupGasClick();

    // The graph as an image, printed, or the summary as text.
    QImage snapshot();
    void PopCopyClick();
    void PopSaveImageAsClick();
    bool saveImageTo(const QString &path, QString *error = nullptr);
    void PopPrintClick();
    void printTo(QPrinter &printer);
    void MenuItemDetailsClick();
    bool saveDetailsTo(const QString &path, QString *error = nullptr);
    QMenu *popupMenuDive() const { return m_popupDive; }
    // Fills the pop-up menu as it is about to show (enables "Delete bookmarks").
    void PopupMenuDivePopup();
    QMenu *deleteBookmarksMenu() const { return m_deleteMenu; }
    void MenuPopDeleteBookmarksClick();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void ArrangeControls();
    void applyZoomSize();
    void MemoDescriptionEnter();
    void MemoDescriptionExit();
    void expandMemo();
    void DropUpMemoClick();
    void memoKeyPress(int key);
    void setMemoUpright();
    void ButtonBackNextClick(int direction);
    void StringGridDblClick();
    void saveDescription();
    void fillGrid();
    std::array<int, 4> gridTextWidths() const;
    void fitWindowToGrid();
    void fitGridColumns();
    void showLoadError(const QString &message);
    void createTools();
    void DrawInfoBox(const QStringList &lines, QPoint mouseClick);
    void CleanInfoBox();
    void InvalidateOverlay(const QRect &rect);
    void TimerClicksTimer();
    void PBMouseDown(QMouseEvent *event);
    void PBDragOver(QPoint pos);
    void placePanelMix();
    void showError(const QString &title, const QString &message);
    QString exportFolder() const;

    DiveWindowHost *m_host;
    DiveLoadResult m_loaded;
    mutable ProfileGraphCache m_graphCache; // what repaints of the graph share while the dive stays
    bool m_hasDive = false;
    bool m_edited = false;     // the memo was entered (its Tag)
    bool m_placeholder = true; // the memo shows the italic placeholder
    QFrame *m_panelMemo;
    QPlainTextEdit *m_memo;
    QWidget *m_upDown;
    QScrollArea *m_sb;
    GraphView *m_pb;
    QLabel *m_label1;
    QSlider *m_zoomBar;
    QTableWidget *m_grid;
    QPushButton *m_buttonConfig;
    QPushButton *m_buttonBack;
    QPushButton *m_buttonNext;
    QPushButton *m_buttonClose;
    QPushButton *m_bitBtnMix;

    QFrame *m_panelInfo;
    std::vector<QLabel *> m_infoLabels;
    std::array<QPushButton *, 4> m_infoButtons{};
    QTimer *m_timerClicks;
    bool m_clickCancelled = false; // the timer's Tag
    std::chrono::steady_clock::time_point m_mouseDownDeadTime;
    QPoint DragStartPt;
    bool m_dragArmed = false;
    bool m_dragging = false;
    QMenu *m_popupDive;
    QMenu *m_deleteMenu;
    QMenu *m_popupDetail;
    QPoint m_popupPos; // viewport position where the pop-up menu opened
    PanelMix *m_panelMix;
    QString m_exportFolder;
};
