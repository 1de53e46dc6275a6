#pragma once

#include "DetailsTable.h"

#include <QWidget>

#include <functional>

class DetailsModel;
class QPushButton;
class QTableView;
class SummaryRecords;

// The "Dive details" window: one row per dive from the summary cache, sortable by any column, with
// totals and an export of the whole table. Created once; closing only hides it. The records belong
// to the window's summary cache and outlive this window.
class TFDetails : public QWidget
{
    Q_OBJECT

public:
    explicit TFDetails(const SummaryRecords &records, QWidget *parent = nullptr);
    ~TFDetails() override;

    // The summary cache went stale: the next showing rebuilds the rows.
    void rowsOutdated() { m_redrawListReqd = true; }

    // Shows the window, rebuilding the rows first when asked to or when there are none.
    void showDetails();
    void BuildDetailsRows();
    void ListViewColumnClick(int column);
    void ButtonTotalsClick();
    void ButtonExportClick();

    // Called with the dive file name of a double-clicked row.
    void setLaunchDiveGraph(std::function<void(const QString &name)> launch) { m_launch = std::move(launch); }
    // Where "Save all data" first opens: the program's export folder as it is at that moment.
    void setExportFolderSource(std::function<QString()> source) { m_exportFolderSource = std::move(source); }

    // Tests give the save dialog's answer in advance (the file and the chosen filter); an empty
    // name is a cancelled dialog.
    static void setNextFileName(const QString &fileName,
                                DetailsTable::ExportKind kind = DetailsTable::ExportKind::Comma);

    DetailsModel *model() const { return m_model; }
    QTableView *listView() const { return m_listView; }
    bool ColumnDirection = false;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    struct ExportChoice
    {
        QString fileName;
        DetailsTable::ExportKind kind = DetailsTable::ExportKind::Comma;
    };
    ExportChoice chooseExportFile();
    static int designedColumnWidth(int column);
    // Each column as drawn, or wider where its texts need it.
    void fitColumns();

    const SummaryRecords &m_records;
    bool m_redrawListReqd = false;
    DetailsModel *m_model = nullptr;
    QTableView *m_listView = nullptr;
    QPushButton *m_buttonExport = nullptr;
    QPushButton *m_buttonTotals = nullptr;
    QPushButton *m_buttonOK = nullptr;
    QString m_exportFolder;
    std::function<void(const QString &)> m_launch;
    std::function<QString()> m_exportFolderSource;
};
