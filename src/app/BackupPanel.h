#pragma once

#include "StoreRestore.h"

#include <QThread>
#include <QWidget>

#include <memory>

class QLabel;
class QProgressBar;
class QPushButton;
class StoreUtilsHost;

// The store utilities of the "Settings" tab: "Export / backup" of the store into a zip archive,
// "Import" of such an archive, and "Copy" of the dives of Orvane Live. Each shows an hourglass cursor
// and its progress bar; the import runs on a thread of its own, as a large archive takes a while.
class BackupPanel : public QWidget
{
    Q_OBJECT

public:
    BackupPanel(StoreUtilsHost *host, QWidget *parent = nullptr);
    ~BackupPanel() override;

    void TabSheetUtilsShow();
    void ButtonSavelogsClick();
    void ButtonLoadDivelogsClick();
    void ButtonVPLiveImportClick();

    QProgressBar *progressBarZip() const { return m_progressBarZip; }
    QProgressBar *progressBarCopy() const { return m_progressBarCopy; }
    QPushButton *buttonVPLive() const { return m_buttonVPLive; }

private:
    void setProgress(QProgressBar *bar, int value);
    void setButtonsEnabled(bool enabled);
    void restoreFinished();

    StoreUtilsHost *m_host;
    QPushButton *m_buttonSavelogs = nullptr;
    QPushButton *m_buttonLoadDivelogs = nullptr;
    QProgressBar *m_progressBarZip = nullptr;
    QLabel *m_labelVPLive = nullptr;
    QPushButton *m_buttonVPLive = nullptr;
    QProgressBar *m_progressBarCopy = nullptr;
    std::unique_ptr<QThread> m_restore;
    StoreRestore::Result m_restoreResult; // written by m_restore, read once it has finished
};
