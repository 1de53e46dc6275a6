/*
 * A fixed-height dialog that shows PO2 calibration records in a seven-column, read-only table,
 * filtered by three radio buttons. PopulatePO2List loads the records into m_items. Each showing,
 * and each click on a filter, turns them into rows through PO2CalibrationRows::rows with the
 * chosen filter and refills the table. fitToTexts then widens the columns, and the window with
 * them, so that every text fits. done clears both the records and the table, so PopulatePO2List
 * has to run again before the next showing, or the table stays empty.
 */
#include "TFPO2CalView.h"

#include "TextFit.h"

#include <QApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableWidget>

namespace {

// Starting widths, one for each of the seven columns created at 218; fitToTexts indexes this array
// by column, so the two counts must match.
constexpr int kColumnWidths[] = {65, 140, 60, 85, 65, 120, 120};
// The cells in this column get a tick or a critical icon, depending on the row's ok flag.
constexpr int kStateColumn = 2;
// The smallest window size; fitToTexts only ever makes the window wider.
constexpr QSize kClientSize(712, 378);
constexpr int kMargin = 8;

} // namespace

TFPO2CalView::TFPO2CalView(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("FPO2CalView"));
    setWindowTitle(QStringLiteral("PO2 Calibration records"));
    setFixedSize(kClientSize);

    ListView = new QTableWidget(0, 7, this);
    ListView->setObjectName(QStringLiteral("ListView"));
    // The table ends at y 326, which leaves the band below it for the filter row at 340 and the
    // Close button at 338.
    ListView->setGeometry(kMargin, kMargin, kClientSize.width() - 2 * kMargin, 318);
    ListView->setHorizontalHeaderLabels(PO2CalibrationRows::columnCaptions());
    ListView->setShowGrid(true);
    ListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView->verticalHeader()->hide();
    ListView->verticalHeader()->setDefaultSectionSize(18);

    RadioGood = new QRadioButton(QStringLiteral("Good"), this);
    RadioGood->setObjectName(QStringLiteral("RadioGood"));
    RadioGood->setGeometry(16, 340, 70, 20);
    RadioFailed = new QRadioButton(QStringLiteral("Failed"), this);
    RadioFailed->setObjectName(QStringLiteral("RadioFailed"));
    RadioFailed->setGeometry(96, 340, 70, 20);
    RadioBoth = new QRadioButton(QStringLiteral("Both"), this);
    RadioBoth->setObjectName(QStringLiteral("RadioBoth"));
    RadioBoth->setGeometry(176, 340, 70, 20);
    // "Both" starts checked, so the first showing uses cfBoth.
    RadioBoth->setChecked(true);
    // Connected to clicked rather than toggled, so the setChecked call above does not refill the
    // table.
    for (QRadioButton *radio : {RadioGood, RadioFailed, RadioBoth})
        connect(radio, &QRadioButton::clicked, this, &TFPO2CalView::showItems);

    m_buttonClose = new QPushButton(QStringLiteral("Close"), this);
    m_buttonClose->setObjectName(QStringLiteral("ButtonClose"));
    m_buttonClose->setGeometry(616, 338, 88, 25);
    connect(m_buttonClose, &QPushButton::clicked, this, &QDialog::reject);
    // Each filter as wide as its text, the next one moved along where it would overlap.
    int right = 0;
    for (QRadioButton *radio : {RadioGood, RadioFailed, RadioBoth}) {
        // Worked example: Good sits at x 16 and widens to 60, so right is 76. Failed at 96 stays
        // put because 96 is at least 86. Had Good widened to 90, right would be 106 and Failed
        // would move to 116.
        radio->move(std::max(radio->x(), right + 10), radio->y());
        right = radio->x() + TextFit::widen(radio);
    }
    fitToTexts();
}

void TFPO2CalView::fitToTexts()
{
    // The sum starts with both frame edges and the room for a vertical scroll bar, so that the
    // columns fit without a horizontal scroll bar.
    int tableWidth = 2 * ListView->frameWidth() + ListView->verticalScrollBar()->sizeHint().width();
    for (int i = 0; i < ListView->columnCount(); ++i) {
        ListView->setColumnWidth(i, TextFit::columnWidth(ListView, i, kColumnWidths[i]));
        tableWidth += ListView->columnWidth(i);
    }
    // For example, a table needing 800 pixels gives a window 816 wide; any table narrower than 696
    // keeps the window at 712.
    const int width = std::max(kClientSize.width(), tableWidth + 2 * kMargin);
    setFixedSize(width, kClientSize.height());
    ListView->resize(width - 2 * kMargin, ListView->height());
    // Keeps Close against the right margin of the new width.
    m_buttonClose->move(width - kMargin - m_buttonClose->width(), m_buttonClose->y());
}

void TFPO2CalView::PopulatePO2List()
{
    m_items = PO2Calibration::LoadCalibrations();
}

PO2CalibrationRows::Filter TFPO2CalView::filter() const
{
    if (RadioGood->isChecked())
        return PO2CalibrationRows::cfGood;
    if (RadioFailed->isChecked())
        return PO2CalibrationRows::cfFailed;
    return PO2CalibrationRows::cfBoth;
}

void TFPO2CalView::showItems()
{
    // The rows are built afresh on each call from the stored records and the filter currently
    // checked.
    const QList<PO2CalibrationRows::Row> rows = PO2CalibrationRows::rows(m_items, filter());
    const QIcon ok = style()->standardIcon(QStyle::SP_DialogApplyButton);
    const QIcon failed = style()->standardIcon(QStyle::SP_MessageBoxCritical);
    // clearContents deletes the cells but keeps the row count; setRowCount then sets it to the
    // number of filtered rows.
    ListView->clearContents();
    ListView->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        // A row with fewer than seven texts leaves its remaining cells empty.
        for (int c = 0; c < rows[r].texts.size(); ++c) {
            auto *item = new QTableWidgetItem(rows[r].texts[c]);
            if (c == kStateColumn)
                item->setIcon(rows[r].ok ? ok : failed);
            ListView->setItem(r, c, item);
        }
    }
    // Refits the columns, since the new texts may be wider than the old ones.
    fitToTexts();
}

void TFPO2CalView::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    showItems();
}

void TFPO2CalView::done(int result)
{
    // The items are read afresh each time the window opens.
    m_items.clear();
    // Emptying the table as well means a later showing never shows stale rows before showItems
    // runs.
    ListView->setRowCount(0);
    QDialog::done(result);
}
