#pragma once

#include "TVDBThread.h"

#include <QWidget>

#include <memory>

class LinkLabel;
class QPushButton;
class RadioGroup;
class TFUploadProgress;

// The "Dive database" tab: the choice between automatic and confirmed uploads to the online dive
// database, "Upload dives now", and the runs themselves with their progress window. It needs of the
// main window only the window itself, against which its boxes and the progress window are placed.
class DataBaseTab : public QWidget
{
    Q_OBJECT

public:
    enum UploadMode { vdbIdle = 0, vdbAutomatic = 1, vdbConfirmed = 2 };

    explicit DataBaseTab(QWidget *mainWindow);
    // A running upload is stopped and waited for.
    ~DataBaseTab() override;

    RadioGroup *radioGroupVDB() const { return m_radioGroupVDB; }
    // The user's choice of uploads: automatic (0) or with confirmations (1), as stored.
    int uploadChoice() const;
    void setUploadChoice(int choice);
    TVDBThread *VDBThread() const { return m_thread.get(); }
    TFUploadProgress *progressWindow() const { return m_progress; }
    // 0 idle, 1 automatic run, 2 confirmed or manual run: a request while not 0 is ignored.
    int VDBUpload = vdbIdle;

    // The tab shows: the stored choice comes back.
    void TabSheetDataBaseShow();
    void BtnDataBaseClick();
    // After start-up and after a transfer that brought dives: an automatic run or the question, as
    // the user chose; queued, so the caller's work finishes first.
    void requestUpload();
    // A silent run.
    void startAutomaticUpload();
    // Asks first, then a run with the progress window.
    void confirmUpload();
    // The progress window's "Cancel".
    void StopVDBUpload();

Q_SIGNALS:
    void uploadFinished(VDBUploadRun::Outcome outcome);

private:
    void createThread(UploadMode mode);
    void threadFinished();
    void showProgress();
    void RadioGroupVDBClick(int index);
    void Label33Click();

    QWidget *m_mainWindow;
    RadioGroup *m_radioGroupVDB = nullptr;
    QPushButton *m_btnDataBase = nullptr;
    LinkLabel *m_label33 = nullptr;
    TFUploadProgress *m_progress = nullptr;
    std::unique_ptr<TVDBThread> m_thread;
    // The database's submit page for this program run; a redirect during an upload replaces it.
    QString m_defaultSubmitPage;
};
