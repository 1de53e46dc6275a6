/*
 * Declares the details table model: the rows it holds, in the order shown, and the column captions
 * taken from DetailsTable once at construction.
 */
#pragma once

#include "DetailsTable.h"

#include <QAbstractTableModel>

// The rows of the details table in display order, each with its summary record.
class DetailsModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    using QAbstractTableModel::QAbstractTableModel;

    // Takes the rows by value and moves them in.
    void setRows(QList<DetailsTable::Row> rows);
    void sortBy(int column, bool ascending);
    // After sortBy, a view's row number indexes straight into this list.
    const QList<DetailsTable::Row> &rows() const { return m_rows; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QList<DetailsTable::Row> m_rows;
    // Captions are read once for each model.
    QStringList m_captions = DetailsTable::columnCaptions();
};
