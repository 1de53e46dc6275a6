#pragma once

#include "DiveList.h"
#include "DiveWindows.h"
#include "RecordList.h"

#include <QStringList>
#include <QWidget>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class DiveLogsHost;

// The "Dive logs" tab: the list of stored dives and what is done to them. Rebuilt from the store
// folder every time the tab shows and after every change that affects it.
class DiveLogsTab : public QWidget
{
    Q_OBJECT

public:
    explicit DiveLogsTab(DiveLogsHost *host);

    // The listed dives' file names without extension, in the order of the list's lines.
    const QStringList &masterFileList() const { return MasterFileList; }

    // Lists the store anew in the host's order. The first listing also registers the dives stored
    // before the PDE survey existed.
    void reloadList();
    void ButtonViewClick();
    void ButtonRenameClick();
    void ButtonDetailsClick();
    void ButtonPO2Click();
    // Replaces the dive window that asks by the window of the neighbouring dive.
    void NextBack(int Direction, QWidget *viewer);
    // Selects only that dive and views it.
    void LaunchDiveGraph(const QString &name);
    // Posted by "Delete dive" and Shift+Delete.
    void deleteSelectedDives();
    void updateButtonStates();

    DiveWindows &diveWindows() { return m_diveWindows; }
    QListWidget *listBox() const { return m_listBox; }
    // 0 while dives are listed, -1 while the notice shows.
    int listTag() const { return m_listTag; }
    QList<int> selectedLines() const;

Q_SIGNALS:
    // The export and log book commands belong to their own windows.
    void exportRequested(const QStringList &names);
    void printRequested(const QStringList &names);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createControls();
    void createPopup();
    void showList(const DiveList::Listing &listing);
    void showLoadingNotice();
    void clearList();
    void showEmptyNotice();
    void registerOldDivesForSurvey();
    void showFileError(const QString &error);
    QString aliasAt(int index) const;
    std::optional<DiveViewRequest> requestFor(int index);
    void MenuPopRevOrderClick();
    void MenuPopDateOrderClick();
    void postDelete();
    QStringList selectedNames() const;

    QStringList MasterFileList;
    TRecordList<TFileNameAlias> FileNameAlias;
    DiveLogsHost *m_host;
    DiveWindows m_diveWindows;
    int m_listTag = 0;
    QListWidget *m_listBox = nullptr;
    QLabel *m_label = nullptr;
    QPushButton *m_buttonDetails = nullptr;
    QPushButton *m_buttonRename = nullptr;
    QPushButton *m_buttonPrint = nullptr;
    QPushButton *m_buttonExport = nullptr;
    QPushButton *m_buttonView = nullptr;
    QPushButton *m_buttonPO2 = nullptr;
    QMenu *m_popup = nullptr;
    QAction *m_menuView = nullptr;
    QAction *m_menuExport = nullptr;
    QAction *m_menuPrint = nullptr;
    QAction *m_menuRename = nullptr;
    QAction *m_menuDelete = nullptr;
    QAction *m_menuRevOrder = nullptr;
    QAction *m_menuDateOrder = nullptr;
};
