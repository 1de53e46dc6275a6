#include "TFDive.h"

#include "DiveDescription.h"
#include "DiveView.h"
#include "DiveWindowHost.h"
#include "ProfileGraph.h"
#include "SummaryGrid.h"
#include "TFProp.h"

#include <QCloseEvent>
#include <QFile>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTableWidget>

QString *TFDive::s_errorSink = nullptr;

namespace {
const QString kPlaceholder = QStringLiteral("  [ enter the dive details or description here... ]");
}

// The paint box: draws the graph of its window at its own size, the part in view only.
class GraphView : public QWidget
{
public:
    explicit GraphView(TFDive *dive) : QWidget(dive), m_dive(dive) {}

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter painter(this);
        painter.setClipRect(event->rect());
        GraphInput in = m_dive->graphInput();
        in.font = font();
        PaintProfileGraph(painter, size(), in);
    }

private:
    TFDive *m_dive;
};

TFDive::TFDive(DiveWindowHost *host) : QWidget(nullptr, Qt::Window), m_host(host)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setMinimumSize(600, 400);
    resize(671, 435);
    auto *layout = new QGridLayout(this);
    m_memo = new QPlainTextEdit(kPlaceholder);
    m_memo->setMaximumHeight(23 + 10);
    QFont italic(QStringLiteral("Arial"));
    italic.setItalic(true);
    italic.setPixelSize(12);
    m_memo->setFont(italic);
    m_memo->installEventFilter(this);
    layout->addWidget(m_memo, 0, 0, 1, 4);

    m_sb = new QScrollArea;
    m_pb = new GraphView(this);
    QFont graphFont(QStringLiteral("Arial"));
    graphFont.setPixelSize(12);
    m_pb->setFont(graphFont);
    m_sb->setWidget(m_pb);
    m_sb->setWidgetResizable(true);
    m_pb->installEventFilter(this);
    layout->addWidget(m_sb, 1, 0, 1, 4);

    m_grid = new QTableWidget(3, 4);
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(17);
    m_grid->setFixedHeight(3 * 17 + 4);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    layout->addWidget(m_grid, 2, 0);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this] {
        m_host->setLongTime(!m_host->LongTime());
        fillGrid();
    });

    auto *zoomBox = new QWidget;
    auto *zoomLayout = new QGridLayout(zoomBox);
    zoomLayout->addWidget(new QLabel(QStringLiteral(" -  zoom  +")), 0, 0);
    m_zoomBar = new QSlider(Qt::Horizontal);
    m_zoomBar->setRange(0, 6);
    m_zoomBar->setPageStep(1);
    zoomLayout->addWidget(m_zoomBar, 1, 0);
    layout->addWidget(zoomBox, 2, 1);
    connect(m_zoomBar, &QSlider::valueChanged, this, &TFDive::setZoom);

    auto *buttons = new QGridLayout;
    auto *config = new QPushButton(QStringLiteral("Properties"));
    auto *back = new QPushButton(QStringLiteral("<<"));
    auto *next = new QPushButton(QStringLiteral(">>"));
    auto *close = new QPushButton(QStringLiteral("Close"));
    buttons->addWidget(config, 0, 0, 1, 2);
    buttons->addWidget(back, 1, 0);
    buttons->addWidget(next, 1, 1);
    buttons->addWidget(close, 1, 2);
    layout->addLayout(buttons, 2, 2);
    connect(config, &QPushButton::clicked, this, &TFDive::ButtonConfigClick);
    connect(back, &QPushButton::clicked, this, [this] { m_host->NextBack(-1, this); });
    connect(next, &QPushButton::clicked, this, [this] { m_host->NextBack(1, this); });
    connect(close, &QPushButton::clicked, this, &QWidget::close);

    SetDefaultLayers(DrawLayerDetails);
    ReadLayerSettings(DrawLayerDetails);
}

GraphInput TFDive::graphInput() const
{
    GraphInput in;
    if (m_hasDive) {
        in = graphInputFor(m_loaded, DrawLayerDetails);
    } else {
        in.DrawLayerDetails = DrawLayerDetails;
    }
    in.DiveFile = DiveFile;
    in.ZoomLevel = zoom();
    return in;
}

bool TFDive::LoadDiveFile()
{
    m_hasDive = false;
    if (!LoadDiveRecord(DiveFile, m_loaded)) {
        const QString message = loadErrorMessage(LoadError());
        if (s_errorSink) {
            *s_errorSink = message;
        } else {
            QMessageBox box(QMessageBox::Critical, message.section(u'|', 0, 0), message.section(u'|', 1),
                            QMessageBox::Ok);
            const QRect main = m_host->mainWindowGeometry();
            box.move(main.left() + 30, main.top() + 100);
            box.exec();
        }
        deleteLater();
        return false;
    }
    m_hasDive = m_loaded.dive.Info.SegCount > 0;
    if (!m_hasDive)
        return true;
    if (const auto lines = DiveDescription::loadLines(m_loaded.dive.Info.Description, DiveFile)) {
        m_memo->setPlainText(lines->join(u'\n'));
        QFont upright = m_memo->font();
        upright.setItalic(false);
        m_memo->setFont(upright);
        m_placeholder = false;
    }
    fillGrid();
    m_maxPP = maxPartialPressure(m_loaded.dive);
    m_mixes = buildMixes(m_loaded.dive, m_loaded.X1SamplePeriodx4, m_loaded.Base_Units);
    m_pb->update();
    return true;
}

void TFDive::fillGrid()
{
    if (!m_hasDive)
        return;
    const SummaryCells cells =
        summaryCells({&m_loaded.dive.Info, m_loaded.IsTDCDive, m_host->LongTime(), FirmwareText()});
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 3; ++r)
            m_grid->setItem(r, c, new QTableWidgetItem(cells[c][r]));
    m_grid->clearSelection();
}

QString TFDive::cellText(int column, int row) const
{
    const QTableWidgetItem *item = m_grid->item(row, column);
    return item ? item->text() : QString();
}

int TFDive::zoom() const
{
    return m_zoomBar->value();
}

void TFDive::setZoom(int level)
{
    m_zoomBar->setValue(std::clamp(level, 0, 6));
    const double factor = zoomFactor(zoom());
    if (zoom() == 0) {
        m_sb->setWidgetResizable(true);
    } else {
        m_sb->setWidgetResizable(false);
        const QSize view = m_sb->viewport()->size();
        m_pb->resize(qRound(view.width() * factor), qRound(view.height() * factor));
    }
    m_pb->update();
}

void TFDive::wheelEvent(QWheelEvent *event)
{
    const QPoint global = event->globalPosition().toPoint();
    if (m_pb->rect().contains(m_pb->mapFromGlobal(global)))
        setZoom(zoom() + (event->angleDelta().y() < 0 ? 1 : -1));
    event->accept();
}

bool TFDive::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_memo && event->type() == QEvent::FocusIn)
        MemoDescriptionEnter();
    if (watched == m_memo && event->type() == QEvent::FocusOut)
        m_memo->setMaximumHeight(23 + 10);
    if (watched == m_pb && event->type() == QEvent::MouseButtonDblClick)
        ButtonConfigClick();
    if (watched == m_pb && event->type() == QEvent::Wheel) {
        wheelEvent(static_cast<QWheelEvent *>(event));
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TFDive::MemoDescriptionEnter()
{
    m_edited = true;
    m_memo->setMaximumHeight(88);
    if (m_placeholder) {
        m_memo->clear();
        QFont upright = m_memo->font();
        upright.setItalic(false);
        m_memo->setFont(upright);
        m_placeholder = false;
    }
}

void TFDive::ButtonConfigClick()
{
    TFProp prop(DrawLayerDetails, &m_host->CustomColor(), this);
    prop.move(x() + 25, y() + 25);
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
}

void TFDive::saveDescription()
{
    if (!m_hasDive || m_placeholder)
        return;
    const QStringList lines = m_memo->toPlainText().split(u'\n');
    const DiveDescription::Plan plan = DiveDescription::plan(lines, m_loaded.dive.Info.Description);
    const QString side = DiveDescription::sideFileName(DiveFile);
    bool written = true;
    if (plan.changed) {
        written = DiveDescription::writeToDiveFile(DiveFile, plan.description);
        if (written)
            m_host->diveDetailsChanged();
    }
    // The side file goes only once its notes are safe elsewhere.
    if (m_edited && written) {
        if (plan.toSideFile)
            DiveDescription::writeSideFile(side, lines);
        else
            QFile::remove(side);
    }
}

void TFDive::closeEvent(QCloseEvent *event)
{
    saveDescription();
    event->accept();
}
