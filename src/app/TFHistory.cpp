/*
 * A dialog that lists the state of every dive upload and lets the user exclude a dive from
 * submission or include it again. Each time it is shown, it empties the tree and rebuilds it from
 * PdeHistory::Rows over PdeData::ReadAllStates, with a drawn status icon on each row. A
 * right-click on a row stores that row's key and sets the "Do not submit" action's check and
 * enabled state from the row's status text. Triggering the action passes the key and the new check
 * state to PdeHistory::SetExcluded, then rebuilds the list. The link label opens the PDE homepage.
 */
#include "TFHistory.h"

#include "LinkLabel.h"
#include "PdeData.h"
#include "PdeHistory.h"
#include "Shell.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Column indices in the order of the header labels; the constructor loop depends on them running
// without gaps from 0, so that they can index the widths array.
enum Column { colKey, colStatus, colDate, colNumber };

// The status images: 1 pending, 2 completed, 3 failed or excluded.
QIcon statusImage(int image)
{
    // Draws a filled circle on a transparent 14x14 pixmap: green with a white tick for 2, red with
    // a white cross for 3, and amber with an exclamation mark for any other value.
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor colour = image == 2   ? QColor(0, 150, 0)
                          : image == 3 ? QColor(200, 0, 0)
                                       : QColor(230, 170, 0);
    painter.setBrush(colour);
    // The outline is a darker shade of the fill colour, so each circle keeps a visible edge on
    // both light and dark backgrounds.
    painter.setPen(colour.darker());
    painter.drawEllipse(1, 1, 12, 12);
    painter.setPen(QPen(Qt::white, 2));
    if (image == 2) {
        painter.drawPolyline(QPolygon({QPoint(4, 7), QPoint(6, 10), QPoint(10, 4)}));
    } else if (image == 3) {
        painter.drawLine(4, 4, 10, 10);
        painter.drawLine(10, 4, 4, 10);
    } else {
        painter.drawLine(7, 4, 7, 8);
        painter.drawPoint(7, 10);
    }
    return QIcon(pixmap);
}

} // namespace

TFHistory::TFHistory(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FHistory"));
    setWindowTitle(QStringLiteral("PDE dive upload history"));
    m_listView = new QTreeWidget;
    m_listView->setObjectName(QStringLiteral("ListView"));
    m_listView->setRootIsDecorated(false);
    m_listView->setHeaderLabels({QStringLiteral("Dive serial number"), QStringLiteral("Status"),
                                 QStringLiteral("date sent"), QStringLiteral("#")});
    // One width per Column value, indexed by the enum, so this order must match the order of the
    // header labels.
    const int widths[] = {140, 100, 100, 40};
    for (int column = colKey; column <= colNumber; ++column) {
        m_listView->setColumnWidth(column, widths[column]);
        // The key column header keeps its default alignment; the other headers are centred to
        // match the centred cells set in refreshList.
        if (column != colKey)
            m_listView->headerItem()->setTextAlignment(column, Qt::AlignCenter);
    }
    m_listView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The request carries a point in viewport coordinates, which itemAt in preparePopup expects
    // and which PopupPDEHistoryPopup maps to global coordinates.
    connect(m_listView, &QWidget::customContextMenuRequested, this, &TFHistory::PopupPDEHistoryPopup);

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("PopupPDEHistory"));
    m_menuDoNotSubmit = m_popup->addAction(QStringLiteral("Do not submit this dive"));
    // Checkable, so that triggering the action flips its state before DoNotSubmitClick reads it.
    m_menuDoNotSubmit->setCheckable(true);
    connect(m_menuDoNotSubmit, &QAction::triggered, this, &TFHistory::DoNotSubmitClick);

    m_buttonSurvey = new QPushButton(QStringLiteral("Finish dive surveys"));
    m_buttonSurvey->setEnabled(false);
    m_buttonSubmit = new QPushButton(QStringLiteral("Submit dives to PDE"));
    m_buttonSubmit->setEnabled(false);
    m_buttonCancel = new QPushButton(QStringLiteral("Cancel"));
    connect(m_buttonCancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *link = new LinkLabel(QStringLiteral("DAN project website"));
    link->setObjectName(QStringLiteral("Label10"));
    connect(link, &LinkLabel::clicked, this, &TFHistory::Label10Click);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_buttonSurvey);
    buttons->addWidget(m_buttonSubmit);
    buttons->addStretch();
    buttons->addWidget(m_buttonCancel);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_listView, 1);
    layout->addWidget(link);
    layout->addLayout(buttons);
    resize(430, 360);
}

void TFHistory::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The list is rebuilt on every showing, so any state changes made since the last showing
    // appear.
    refreshList();
}

void TFHistory::refreshList()
{
    m_listView->clear();
    const QList<PdeHistory::Row> rows = PdeHistory::Rows(PdeData::ReadAllStates());
    for (const PdeHistory::Row &row : rows) {
        auto *item = new QTreeWidgetItem(m_listView,
                                         {row.key, row.status, row.dateSent, QString::number(row.position)});
        // Only the key column gets the icon; row.image selects green, red or amber in statusImage.
        item->setIcon(colKey, statusImage(row.image));
        for (int column = colStatus; column <= colNumber; ++column)
            item->setTextAlignment(column, Qt::AlignCenter);
    }
    // Brings the first row into view after the rebuild.
    if (m_listView->topLevelItemCount() > 0)
        m_listView->scrollToItem(m_listView->topLevelItem(0));
}

bool TFHistory::preparePopup(const QPoint &listPosition)
{
    const QTreeWidgetItem *item = m_listView->itemAt(listPosition);
    if (!item)
        return false;
    // The key is kept as text, not as the item, because refreshList deletes every item when it
    // rebuilds the list.
    m_popupKey = item->text(colKey);
    const QString status = item->text(colStatus);
    // For example, a row whose status reads as ssDoNotSubmit opens with the action checked, so
    // choosing it unchecks it and passes false to SetExcluded. On a completed row the action is
    // shown but disabled.
    m_menuDoNotSubmit->setChecked(status == PdeData::submitStateName(ssDoNotSubmit));
    m_menuDoNotSubmit->setEnabled(status != PdeData::submitStateName(ssSubmitComplete));
    return true;
}

void TFHistory::PopupPDEHistoryPopup(const QPoint &position)
{
    // A click on empty space below the rows opens no menu.
    if (preparePopup(position))
        m_popup->popup(m_listView->viewport()->mapToGlobal(position));
}

void TFHistory::DoNotSubmitClick()
{
    // The action has toggled itself: checked now means it was unchecked before.
    PdeHistory::SetExcluded(m_popupKey, m_menuDoNotSubmit->isChecked());
    refreshList();
}

void TFHistory::Label10Click()
{
    // ShellOpen receives an empty first argument and the PDE homepage address.
    ShellOpen(QString(), PdeData::PdeHomepage());
}
