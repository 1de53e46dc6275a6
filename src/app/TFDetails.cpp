#include "TFDetails.h"

#include "AtomicFile.h"
#include "DetailsModel.h"
#include "DetailsTable.h"
#include "Folders.h"
#include "MessageBox.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

#include <optional>

namespace {

std::optional<QString> s_nextFileName;

constexpr int kDefaultColumnWidth = 60;
constexpr int kDescriptionWidth = 500;

} // namespace

TFDetails::TFDetails(QWidget *parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("FDetails"));
    setWindowTitle(QStringLiteral("Dive details"));
    setMinimumSize(400, 200);
    resize(859, 552);

    m_model = new DetailsModel(this);
    m_listView = new QTableView(this);
    m_listView->setObjectName(QStringLiteral("ListView"));
    m_listView->setModel(m_model);
    m_listView->setShowGrid(true);
    m_listView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_listView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_listView->setSelectionMode(QAbstractItemView::SingleSelection);
    m_listView->setWordWrap(false);
    m_listView->verticalHeader()->hide();
    m_listView->verticalHeader()->setDefaultSectionSize(18);
    m_listView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    QHeaderView *header = m_listView->horizontalHeader();
    header->setDefaultSectionSize(kDefaultColumnWidth);
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    header->resizeSection(DetailsTable::colDate, 80);
    header->resizeSection(DetailsTable::colModel, 80);
    header->resizeSection(DetailsTable::colDescription, kDescriptionWidth);
    connect(header, &QHeaderView::sectionClicked, this, &TFDetails::ListViewColumnClick);
    connect(m_listView, &QTableView::doubleClicked, this, [this](const QModelIndex &index) {
        if (m_launch && index.isValid())
            m_launch(m_model->rows().at(index.row()).record.Name);
    });

    m_buttonExport = new QPushButton(QStringLiteral("Save all data"), this);
    m_buttonExport->setObjectName(QStringLiteral("ButtonExport"));
    m_buttonTotals = new QPushButton(QStringLiteral("Totals"), this);
    m_buttonTotals->setObjectName(QStringLiteral("ButtonTotals"));
    m_buttonOK = new QPushButton(QStringLiteral("OK"), this);
    m_buttonOK->setObjectName(QStringLiteral("ButtonOK"));
    connect(m_buttonExport, &QPushButton::clicked, this, &TFDetails::ButtonExportClick);
    connect(m_buttonTotals, &QPushButton::clicked, this, &TFDetails::ButtonTotalsClick);
    connect(m_buttonOK, &QPushButton::clicked, this, &QWidget::close);
}

TFDetails::~TFDetails() = default;

void TFDetails::setRebuildReqd(bool value)
{
    if (value)
        m_redrawListReqd = true;
}

void TFDetails::showDetails()
{
    if (m_redrawListReqd || m_model->rowCount() == 0)
        BuildDetailsRows();
    m_redrawListReqd = false;
    show();
    raise();
}

void TFDetails::BuildDetailsRows()
{
    m_model->setRows(DetailsTable::cacheRows());
}

void TFDetails::ListViewColumnClick(int column)
{
    ColumnDirection = !ColumnDirection;
    m_model->sortBy(column, ColumnDirection);
}

void TFDetails::ButtonTotalsClick()
{
    QList<DiveSummaryRecord> records;
    records.reserve(m_model->rows().size());
    for (const DetailsTable::Row &row : m_model->rows())
        records.append(row.record);
    MessageBox::show(this, QMessageBox::Information, DetailsTable::totalsText(DetailsTable::totals(records)),
                     QMessageBox::Ok, QPoint(10, 60));
}

void TFDetails::setNextFileName(const QString &fileName)
{
    s_nextFileName = fileName;
}

QString TFDetails::chooseExportFile()
{
    if (m_exportFolder.isEmpty())
        m_exportFolder = Folders::current().exportFolder;
    if (s_nextFileName) {
        const QString name = *s_nextFileName;
        s_nextFileName.reset();
        return name;
    }
    QFileDialog dialog(this, QStringLiteral("Export dive data:  Save As"), m_exportFolder,
                       QStringLiteral("Comma delimited (*.csv);;Tab delimited text (*.txt)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.selectFile(QStringLiteral("DiveDetails"));
    dialog.move(frameGeometry().topLeft() + QPoint(20, 50));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    m_exportFolder = dialog.directory().absolutePath();
    return dialog.selectedFiles().first();
}

void TFDetails::ButtonExportClick()
{
    const QString fileName = chooseExportFile();
    if (m_model->rows().isEmpty() || fileName.isEmpty())
        return;
    const QByteArray text = DetailsTable::exportText(m_model->rows(), DetailsTable::separatorFor(fileName));
    QString error;
    if (!AtomicFile::write(fileName, text, &error))
        MessageBox::show(this, QMessageBox::Critical, QStringLiteral("File error|") + error);
}

void TFDetails::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    m_listView->setGeometry(10, 10, w - 20, h - 55);
    const int bottom = h - 10 - 25;
    m_buttonOK->setGeometry((w - 75) / 2, bottom, 75, 25);
    m_buttonExport->setGeometry(20, bottom, 90, 25);
    m_buttonTotals->setGeometry(120, bottom, 75, 25);
}
