#pragma once

#include "DiveLoader.h"
#include "DiveSeries.h"
#include "DrawLayers.h"
#include "GraphInput.h"
#include "PointerGesture.h"
#include "ProfileGraph.h"

#include <QStringList>
#include <QWidget>

#include <array>

class DiveBookmarkTool;
class DiveImageTool;
class DiveInfoBox;
class DiveWindowHost;
class GraphView;
class QFrame;
class QLabel;
class QMenu;
class PanelMix;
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
    // "N bookmarks (hidden: see Properties)" while the dive has bookmarks and their layer is off.
    QString bookmarkStatus() const;
    void ButtonConfigClick();
    void setZoom(int level);
    int zoom() const;
    QString cellText(int column, int row) const;
    QPlainTextEdit *memo() const { return m_memo; }
    QFrame *panelMemo() const { return m_panelMemo; }
    QWidget *paintBox() const;

    int Tag = 0; // the dive number
    QString DiveFile;
    int MasterIndex = -1;
    TDrawLayerDetailsArray DrawLayerDetails;
    // Derived at load: largest partial pressure, gas switch samples and mixes.
    float max_pp = 0;
    DiveMixes Mixes;
    GraphInput graphInput() const;
    // The loaded dive with its samples; null while there is none.
    const DiveLoadResult *loadedDive() const { return m_hasDive ? &m_loaded : nullptr; }
    void showError(const QString &title, const QString &message);

    // The information box (single click on the graph, stepping buttons).
    DiveInfoBox *infoBox() const { return m_infoBox; }
    QFrame *panelInfo() const;
    QStringList infoBoxLines() const;
    void PBClick(QPoint globalPos);
    // Arms the 100 ms in which a mouse-down starts no drag; says whether it is still running.
    bool MouseDeadTime(bool arm);
    // A click waits for the double-click time before its box shows.
    bool clickPending() const { return m_gesture.clickPending(); }
    void setPointerClock(PointerGesture::Clock clock) { m_gesture.setClock(std::move(clock)); }
    QScrollArea *scrollBox() const { return m_sb; }

    DiveBookmarkTool *bookmarks() const { return m_bookmarks; }

    // Gas consumption panel.
    PanelMix *panelMix() const { return m_panelMix; }
    void BitBtnMixClick();
    void SetupGasClick();

    // The graph as an image, printed, or the summary as text.
    DiveImageTool *images() const { return m_images; }
    QMenu *popupMenuDive() const { return m_popupDive; }
    // Fills the pop-up menu as it is about to show (enables "Delete bookmarks").
    void PopupMenuDivePopup();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void showBookmarkStatus();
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
    void applyGesture(const PointerGesture::Reaction &r, QPoint pos = {});
    void PBDragOver(QPoint pos);
    void placePanelMix();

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
    QLabel *m_labelStatus;
    QSlider *m_zoomBar;
    QTableWidget *m_grid;
    QPushButton *m_buttonConfig;
    QPushButton *m_buttonBack;
    QPushButton *m_buttonNext;
    QPushButton *m_buttonClose;
    QPushButton *m_bitBtnMix;

    DiveInfoBox *m_infoBox;
    DiveBookmarkTool *m_bookmarks;
    DiveImageTool *m_images;
    QTimer *m_timerClicks;
    PointerGesture m_gesture;
    QMenu *m_popupDive;
    QMenu *m_popupDetail;
    QPoint m_popupPos; // viewport position where the pop-up menu opened
    PanelMix *m_panelMix;
};
