#pragma once

#include "DiveLoader.h"
#include "DiveSeries.h"
#include "DrawLayers.h"
#include "GraphInput.h"

#include <QWidget>

#include <array>

class DiveWindowHost;
class GraphView;
class QFrame;
class QLabel;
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

    DiveWindowHost *m_host;
    DiveLoadResult m_loaded;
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
};
