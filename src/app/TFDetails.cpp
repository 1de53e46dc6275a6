/*
 * Shows one row per dive from the summary records in a table, which is rebuilt only when a showing
 * finds it marked outdated or empty. A click on a column header sorts the model, a double-click
 * hands the row's dive name to the launch callback, and "Totals" sums the rows as the model holds
 * them. "Save all data" gets a file and a format from a save dialog, or from a one-shot answer set
 * in advance, and writes the table's text through AtomicFile. resizeEvent places the table and the
 * three buttons by hand.
 */
#include "TFDetails.h"

#include "AtomicFile.h"
#include "DetailsModel.h"
#include "DetailsTable.h"
#include "Folders.h"
#include "MessageBox.h"
#include "ScreenPlace.h"
#include "SummaryRecords.h"
#include "TextFit.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>

#include <optional>

namespace {

// The one-shot answer is static, so it can be set before any window exists and is shared by all of
// them. The next chooseExportFile takes it and clears it.
std::optional<std::pair<QString, DetailsTable::ExportKind>> s_nextChoice;

const QString kCommaFilter = QStringLiteral("Comma delimited (*.csv)");
const QString kTabFilter = QStringLiteral("Tab delimited text (*.txt)");

// Columns that designedColumnWidth gives no width of their own get this one, and so does the
// header's default section size.
constexpr int kDefaultColumnWidth = 60;
constexpr int kDescriptionWidth = 500;

} // namespace

TFDetails::TFDetails(const SummaryRecords &records, QWidget *parent)
    : QWidget(parent, Qt::Window), m_records(records)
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
    connect(header, &QHeaderView::sectionClicked, this, &TFDetails::ListViewColumnClick);
    // The view shows m_model with no proxy, so index.row() indexes m_model->rows() directly.
    // Nothing happens while no launch callback has been set.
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
    // Widths are fitted here even though there are no rows yet, and BuildDetailsRows fits them
    // again after each rebuild.
    fitColumns();
}

TFDetails::~TFDetails() = default;

void TFDetails::showDetails()
{
    // The constructor never fills the model, so the first showing always builds. An empty cache is
    // also rebuilt at every showing.
    if (m_redrawListReqd || m_model->rowCount() == 0)
        BuildDetailsRows();
    m_redrawListReqd = false;
    show();
    raise();
}

void TFDetails::BuildDetailsRows()
{
    // The rows reflect m_records as they are at this moment; new texts may be wider, hence the
    // refit.
    m_model->setRows(DetailsTable::cacheRows(m_records));
    fitColumns();
}

int TFDetails::designedColumnWidth(int column)
{
    switch (column) {
    case DetailsTable::colDate:
    case DetailsTable::colModel:
        return 80;
    case DetailsTable::colDescription:
        return kDescriptionWidth;
    default:
        return kDefaultColumnWidth;
    }
}

void TFDetails::fitColumns()
{
    for (int c = 0; c < m_model->columnCount(); ++c)
        m_listView->setColumnWidth(c, TextFit::columnWidth(m_listView, c, designedColumnWidth(c)));
}

void TFDetails::ListViewColumnClick(int column)
{
    // One direction flag serves every column. For example, a first click on Date sorts with true,
    // and a following click on Depth sorts with false.
    ColumnDirection = !ColumnDirection;
    m_model->sortBy(column, ColumnDirection);
}

void TFDetails::ButtonTotalsClick()
{
    // The totals cover the rows from the last build, not the live records.
    QList<DiveSummaryRecord> records;
    records.reserve(m_model->rows().size());
    for (const DetailsTable::Row &row : m_model->rows())
        records.append(row.record);
    MessageBox::show(this, QMessageBox::Information, DetailsTable::totalsText(DetailsTable::totals(records)),
                     QMessageBox::Ok, QPoint(10, 60));
}

void TFDetails::setNextFileName(const QString &fileName, DetailsTable::ExportKind kind)
{
    s_nextChoice = std::make_pair(fileName, kind);
}

TFDetails::ExportChoice TFDetails::chooseExportFile()
{
    // The folder is resolved once, at the first export. After that it follows the folder of the
    // last accepted dialog.
    if (m_exportFolder.isEmpty())
        m_exportFolder = m_exportFolderSource ? m_exportFolderSource() : Folders::current().exportFolder;
    // A preset answer skips the dialog. A preset with an empty name yields an empty choice, which
    // ButtonExportClick treats as a cancel.
    if (s_nextChoice) {
        const ExportChoice choice{s_nextChoice->first, s_nextChoice->second};
        s_nextChoice.reset();
        return choice;
    }
    QFileDialog dialog(this, QStringLiteral("Export dive data:  Save As"), m_exportFolder,
                       kCommaFilter + QStringLiteral(";;") + kTabFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The chosen filter gives a name typed without suffix its suffix, and the file its separator.
    const auto suffixOf = [](const QString &filter) {
        return filter == kTabFilter ? QStringLiteral("txt") : QStringLiteral("csv");
    };
    // The comma filter is listed first and so starts out selected; its suffix must match it.
    dialog.setDefaultSuffix(suffixOf(kCommaFilter));
    connect(&dialog, &QFileDialog::filterSelected, &dialog,
            [&dialog, suffixOf](const QString &filter) { dialog.setDefaultSuffix(suffixOf(filter)); });
    dialog.selectFile(QStringLiteral("DiveDetails"));
    placeOnScreen(&dialog, frameGeometry().topLeft() + QPoint(20, 50));
    // A cancelled dialog returns an empty file name, and the folder stays as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    m_exportFolder = dialog.directory().absolutePath();
    return {dialog.selectedFiles().first(), dialog.selectedNameFilter() == kTabFilter
                                                ? DetailsTable::ExportKind::Tab
                                                : DetailsTable::ExportKind::Comma};
}

void TFDetails::ButtonExportClick()
{
    // An empty table has nothing to save: no dialog.
    if (m_model->rows().isEmpty())
        return;
    const ExportChoice choice = chooseExportFile();
    if (choice.fileName.isEmpty())
        return;
    const QByteArray text =
        DetailsTable::exportText(m_model->rows(), DetailsTable::separatorFor(choice.kind));
    QString error;
    // Nothing further happens on success. A failure is reported over this window with the error
    // text.
    if (!AtomicFile::write(choice.fileName, text, &error))
        MessageBox::show(this, QMessageBox::Critical, QStringLiteral("File error|") + error);
}

void TFDetails::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    // At the initial 859x552 size, the table is 839x497 at (10,10), and the buttons sit at y=517,
    // 25 high, leaving a 10-pixel margin below. "Totals" starts at x=120 or 11 pixels past the
    // right edge of "Save all data", whichever is larger, so a widened export button never
    // overlaps it.
    m_listView->setGeometry(10, 10, w - 20, h - 55);
    const int bottom = h - 10 - 25;
    const int okWidth = TextFit::buttonWidth(m_buttonOK, 75);
    m_buttonOK->setGeometry((w - okWidth) / 2, bottom, okWidth, 25);
    m_buttonExport->setGeometry(20, bottom, TextFit::buttonWidth(m_buttonExport, 90), 25);
    m_buttonTotals->setGeometry(std::max(120, m_buttonExport->geometry().right() + 11), bottom,
                                TextFit::buttonWidth(m_buttonTotals, 75), 25);
}
