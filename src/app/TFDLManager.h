#pragma once

#include "DiveLogsHost.h"
#include "DiveWindowHost.h"
#include "ExportCommand.h"
#include "Folders.h"
#include "LogBookCommand.h"
#include "RetrieveHost.h"
#include "StoreUtilsHost.h"
#include "TConvertLargeToSmallThread.h"

#include <memory>

#include <QList>
#include <QStringList>
#include <QWidget>

class AboutTab;
class ConfigTab;
class BackupPanel;
class DanTab;
class DataBaseTab;
class DiveLogsTab;
class DriverRepair;
class PageControl;
class TFDetails;
class TFPO2CalView;
class TFRename;
class UpdateCheckPanel;
class QPushButton;
class RadioGroup;
class RetrieveTab;
class SummaryCache;
struct DiveViewRequest;

// The main window: a fixed-size window of seven tabs with "Help" and "Close" below. Creating it reads
// the settings and posts its follow-up work to itself, so that work runs once the window shows;
// destroying it writes the settings back. Dive windows reach it through their host interface.
class TFDLManager : public QWidget,
                    public DiveWindowHost,
                    public DiveLogsHost,
                    public RetrieveHost,
                    public StoreUtilsHost
{
    Q_OBJECT

public:
    enum TabIndex {
        tabAbout = 0,
        tabUpload = 1,
        tabView = 2,
        tabDataBase = 3,
        tabDAN = 4,
        tabUtils = 5,
        tabCompConfig = 6
    };

    // arguments: the command line without the program name.
    explicit TFDLManager(const QStringList &arguments, QWidget *parent = nullptr);
    ~TFDLManager() override;

    PageControl *pageControl() const { return m_pageControl; }
    bool updateCheckDue() const { return m_updateCheckDue; }
    // The dive named on the command line (file name without extension), once it has been opened.
    QString commandLineDive() const { return m_commandLineDive; }
    DiveLogsTab *diveLogs() const { return m_diveLogs; }
    RetrieveTab *retrieveTab() const { return m_retrieveTab; }
    ConfigTab *configTab() const { return m_configTab; }
    TFRename *renameDialog() const override { return m_rename; }
    TFDetails *detailsWindow() const override { return m_details.get(); }
    // Whether the details table is current, and its builder.
    SummaryCache *summaryCache() const override { return m_summaryCache; }
    TFPO2CalView *po2CalView() const override { return m_po2CalView; }
    // The X1 attachment's driver checks and repair, for the "Retrieve dives" tab.
    DriverRepair *driverRepair() const override { return m_driverRepair.get(); }
    // Tests put the checks on a fake device tree.
    void setDriverRepair(std::unique_ptr<DriverRepair> repair);

    DanTab *danTab() const { return m_danTab; }
    BackupPanel *backupPanel() const { return m_backupPanel; }
    DataBaseTab *dataBaseTab() const { return m_dataBaseTab; }
    UpdateCheckPanel *updateCheckPanel() const { return m_updateCheckPanel; }

    // The details table is rebuilt at its next showing unless current.
    void markDetailsTable(bool current) override;
    void stopBackgroundConversion() override;
    // A new pass of the background conversion; a pass still running is stopped first.
    void startBackgroundConversion() override;
    void storeChanged() override;

    // What the dive windows ask of the main window.
    void NextBack(int direction, TFDive *sender) override;
    void ExportGraphData(int masterIndex, TFDive *sender) override;
    bool longTime() const override { return LongTime; }
    void setLongTime(bool on) override { LongTime = on; }
    bool gasMixesVisible() const override { return GasMixesVisible; }
    void setGasMixesVisible(bool on) override { GasMixesVisible = on; }
    QStringList &customColors() override { return CustomColor; }
    QString &exportFolder() override { return m_exportFolder; }
    void diveDetailsChanged() override;
    QRect mainWindowGeometry() const override { return frameGeometry(); }

    // What the "Dive logs" tab asks of the main window.
    QWidget *hostWindow() override { return this; }
    DiveList::Options listOrder() const override { return {SortByDate, NewDivesFirst}; }
    void setListOrder(const DiveList::Options &order) override;
    bool oldDivesRegistered() const override { return OldDivesSearched; }
    void setOldDivesRegistered() override { OldDivesSearched = true; }

    // What the "Retrieve dives" tab asks of the main window.
    QString comPort() const override { return ComPort; }
    QString driversFolder() const override { return DriversFolder; }
    QString dr5VolumeSwitch() const override;
    void setConnection(bool open) override { Connection = open; }
    void transferStarting() override;
    QString newDiveNames(const QList<TNewDiveUpload> &dives) override;
    QStringList showDiveLogs() override;
    void requestDatabaseUpload() override;
    void showConfigReport(const ConfigReport::Report &report) override;

    QString version() const { return Version; }
    bool is64bit() const { return Is64bit; }
    bool skipDriverChecks() const { return SkipDriverChecks; }
    // The pass of the background conversion started last, none before the first.
    const TConvertLargeToSmallThread *backgroundConversion() const { return ConvertLtoSThd.get(); }

Q_SIGNALS:
    // After a transfer brought new dives: the online database upload as the user chose it (an automatic
    // run, or the question first), unless one runs already.
    void databaseUploadRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls();
    QWidget *createUtilsTab();
    QWidget *emptyTab(const char *objectName);

    void FormCreate();
    void readSettings();
    void applyFormPos(const QString &text);
    void setUpDriversFolder();
    void FormShow();
    void FormDestroy();
    void writeSettings();
    void deleteOldInstallers();

    void ButtonHelpClick();
    void PageControlChange(int index);
    void ButtonCheckListClick();

    // The dive list's opener: a dive window for the request.
    QWidget *openDiveWindow(const DiveViewRequest &request);
    // "Export data" for dives of the list (names without folder and extension), over a window.
    void exportDives(const QStringList &names, QWidget *form);
    // Store paths of dives of the list.
    QStringList diveFiles(const QStringList &names) const;
    void closeDiveWindows();

    // Queued calls to itself, named after what they do.
    void openCommandLineDive();
    void monthlyUpdateCheck();

    QStringList m_arguments;
    QString Version;
    QString ComPort;
    QStringList CustomColor;      // the colour dialog's custom colours
    bool LongTime = false;        // dive windows show times with seconds
    bool GasMixesVisible = false; // dive windows show their gas panel
    bool Is64bit = false;
    bool SkipDriverChecks = false;
    // A transfer connection is open; the tabs stay where they are meanwhile.
    bool Connection = false;
    QString DriversFolder;
    std::unique_ptr<TConvertLargeToSmallThread> ConvertLtoSThd;
    bool OldDivesSearched = false;
    bool NewDivesFirst = false;
    bool SortByDate = true;
    bool m_shown = false;
    bool m_updateCheckDue = false;
    QString m_commandLineDive;

    PageControl *m_pageControl = nullptr;
    AboutTab *m_aboutTab = nullptr;
    RetrieveTab *m_retrieveTab = nullptr;
    ConfigTab *m_configTab = nullptr;
    QPushButton *m_buttonHelp = nullptr;
    QPushButton *m_buttonClose = nullptr;
    DiveLogsTab *m_diveLogs = nullptr;
    DataBaseTab *m_dataBaseTab = nullptr;
    UpdateCheckPanel *m_updateCheckPanel = nullptr;
    DanTab *m_danTab = nullptr;
    BackupPanel *m_backupPanel = nullptr;
    TFRename *m_rename = nullptr;
    TFPO2CalView *m_po2CalView = nullptr;
    SummaryCache *m_summaryCache = nullptr;
    std::unique_ptr<TFDetails> m_details;
    QString m_exportFolder = Folders::current().exportFolder;
    ExportCommand m_exportCommand{this, m_exportFolder};
    LogBookCommand m_logBookCommand{this};
    std::unique_ptr<DriverRepair> m_driverRepair;
};
