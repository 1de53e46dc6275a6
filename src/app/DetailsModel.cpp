/*
 * Serves DetailsTable rows to a view as a flat table. setRows replaces all rows with a model
 * reset. sortBy reorders the same rows in place between layout-change signals. data gives each
 * row's texts and an alignment taken from DetailsTable::leftAligned. Headers come from the
 * captions the model read at construction.
 */
#include "DetailsModel.h"

void DetailsModel::setRows(QList<DetailsTable::Row> rows)
{
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void DetailsModel::sortBy(int column, bool ascending)
{
    Q_EMIT layoutAboutToBeChanged();
    DetailsTable::sortRows(m_rows, column, ascending);
    Q_EMIT layoutChanged();
}

int DetailsModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: no index has children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int DetailsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : DetailsTable::kColumnCount;
}

QVariant DetailsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_rows[index.row()].texts.value(index.column());
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(
            Qt::AlignVCenter | (DetailsTable::leftAligned(index.column()) ? Qt::AlignLeft : Qt::AlignRight));
    return {};
}

QVariant DetailsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_captions.value(section);
    return {};
}
