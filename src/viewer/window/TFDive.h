#pragma once

#include "DiveLoader.h"
#include "DiveSeries.h"
#include "DrawLayers.h"
#include "GraphInput.h"

#include <QWidget>

class DiveWindowHost;
class QPlainTextEdit;
class QScrollArea;
class QSlider;
class QTableWidget;
class GraphView;

// One dive in its own top-level window: summary grid, profile graph, description memo.
class TFDive : public QWidget
{
    Q_OBJECT
public:
    explicit TFDive(DiveWindowHost *host);

    bool LoadDiveFile();
    void ButtonConfigClick();
    void setZoom(int level);
    int zoom() const;
    QString cellText(int column, int row) const;
    QPlainTextEdit *memo() const { return m_memo; }
    // Test hook: load errors are recorded here instead of shown in a box when set.
    static QString *s_errorSink;

    QString DiveFile;
    int MasterIndex = -1;
    TDrawLayerDetailsArray DrawLayerDetails;
    GraphInput graphInput() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void MemoDescriptionEnter();
    void saveDescription();
    void fillGrid();

    DiveWindowHost *m_host;
    DiveLoadResult m_loaded;
    bool m_hasDive = false;
    bool m_edited = false;     // the memo was entered
    bool m_placeholder = true; // the memo shows the placeholder
    DiveMixes m_mixes;
    float m_maxPP = 0;
    QPlainTextEdit *m_memo;
    QScrollArea *m_sb;
    GraphView *m_pb;
    QSlider *m_zoomBar;
    QTableWidget *m_grid;
};
