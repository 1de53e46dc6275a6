#include "TFDLManager.h"

#include "AboutLinks.h"
#include "AboutTab.h"
#include "AliasScheme.h"
#include "BackupPanel.h"
#include "Bookmarks.h"
#include "CommaText.h"
#include "CommandLineDive.h"
#include "ConfigTab.h"
#include "DanTab.h"
#include "DataBaseTab.h"
#include "DayNumber.h"
#include "DiveLogsTab.h"
#include "DiveSmryThread.h"
#include "DriverRepair.h"
#include "Folders.h"
#include "MessageBox.h"
#include "PageControl.h"
#include "RadioGroup.h"
#include "RetrieveTab.h"
#include "ScreenPlace.h"
#include "SerialMap.h"
#include "Settings.h"
#include "SettingsKeys.h"
#include "Shell.h"
#include "StartupRules.h"
#include "StoreRestore.h"
#include "TFCheckList.h"
#include "TFDetails.h"
#include "TFDive.h"
#include "TFPO2CalView.h"
#include "TFRename.h"
#include "UpdateCheckPanel.h"
#include "Version.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// Also used to recognise a dive file given on the command line and to build store paths in
// diveFiles.
const QString kCaption = QStringLiteral("Nereon divelog manager");
const QString kHelpFile = QStringLiteral("NereonDivelog.html");
const QString kNrdive = QStringLiteral(".nrdive");
constexpr QSize kClientSize(519, 446);
} // namespace

// The main window: it builds the tabs, passes itself to them as their host, restores settings in
// FormCreate and writes them back in FormDestroy. Construction order matters. The controls come
// first, then the summary cache that the details window reads, and FormCreate comes last because
// it uses the tabs, panels and cache made before it. Follow-up work such as the automatic upload,
// background conversion and update check is queued so it runs once the event loop starts.
TFDLManager::TFDLManager(const QStringList &arguments, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_arguments(arguments)
{
    setObjectName(QStringLiteral("FDLManager"));
    setWindowTitle(kCaption);
    setWindowIcon(QIcon(QStringLiteral(":/NereonLogo.png")));
    setFixedSize(kClientSize);
    createControls();
    m_rename = new TFRename(this);
    m_po2CalView = new TFPO2CalView(this);
    m_summaryCache = new SummaryCache(Folders::current().storeFolder, this);
    m_details = std::make_unique<TFDetails>(m_summaryCache->records());
    connect(m_summaryCache, &SummaryCache::staleMarked, m_details.get(), &TFDetails::rowsOutdated);
    m_details->setLaunchDiveGraph([this](const QString &name) { m_diveLogs->LaunchDiveGraph(name); });
    // The folder is read at each call, so the details window always exports to the current
    // m_exportFolder.
    m_details->setExportFolderSource([this] { return m_exportFolder; });
    m_diveLogs->diveWindows().setOpener(
        [this](const DiveViewRequest &request) { return openDiveWindow(request); });
    connect(m_diveLogs, &DiveLogsTab::exportRequested, this,
            [this](const QStringList &names) { exportDives(names, this); });
    connect(m_diveLogs, &DiveLogsTab::printRequested, this,
            [this](const QStringList &names) { m_logBookCommand.run(diveFiles(names)); });
    FormCreate();
}

TFDLManager::~TFDLManager()
{
    // Dive windows close first, while this window and its settings are still whole, and then
    // settings are written.
    closeDiveWindows();
    FormDestroy();
}

void TFDLManager::createControls()
{
    // Tabs get their indices in the order they are added here. Index comparisons such as
    // PageControlChange rely on that order.
    m_pageControl = new PageControl(this);
    m_pageControl->setObjectName(QStringLiteral("PageControl"));
    m_aboutTab = new AboutTab(AboutLinks::fromSettings());
    m_pageControl->addTab(m_aboutTab, QStringLiteral("About"));
    m_retrieveTab = new RetrieveTab(this);
    m_pageControl->addTab(m_retrieveTab, QStringLiteral("Retrieve dives"));
    m_diveLogs = new DiveLogsTab(this);
    m_pageControl->addTab(m_diveLogs, QStringLiteral("Dive logs"));
    m_dataBaseTab = new DataBaseTab(this);
    m_pageControl->addTab(m_dataBaseTab, QStringLiteral("Dive database"));
    connect(this, &TFDLManager::databaseUploadRequested, m_dataBaseTab, &DataBaseTab::requestUpload);
    m_danTab = new DanTab(this);
    m_pageControl->addTab(m_danTab, QStringLiteral("DAN upload"));
    m_pageControl->addTab(createUtilsTab(), QStringLiteral("Settings"));
    m_configTab = new ConfigTab;
    m_pageControl->addTab(m_configTab, QStringLiteral("Config"));
    connect(m_configTab, &ConfigTab::checkListRequested, this, &TFDLManager::ButtonCheckListClick);
    // The handler returns false while Connection is set, so the page control can refuse a tab
    // switch during a connection.
    m_pageControl->setChangingHandler([this] { return !Connection; });
    connect(m_pageControl, &QTabWidget::currentChanged, this, &TFDLManager::PageControlChange);

    m_buttonHelp = new QPushButton(QStringLiteral("Help"));
    m_buttonHelp->setObjectName(QStringLiteral("ButtonHelp"));
    connect(m_buttonHelp, &QPushButton::clicked, this, &TFDLManager::ButtonHelpClick);
    m_buttonClose = new QPushButton(QStringLiteral("Close"));
    m_buttonClose->setObjectName(QStringLiteral("ButtonClose"));
    // Close goes through QWidget::close, so closeEvent runs and shuts down the windows this one
    // does not parent.
    connect(m_buttonClose, &QPushButton::clicked, this, &QWidget::close);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_buttonHelp);
    buttons->addWidget(m_buttonClose);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 6, 4, 8);
    layout->addWidget(m_pageControl, 1);
    layout->addLayout(buttons);
}

QWidget *TFDLManager::createUtilsTab()
{
    QWidget *tab = emptyTab("TabSheetUtils");
    m_backupPanel = new BackupPanel(this);
    m_updateCheckPanel = new UpdateCheckPanel;
    // The update check below the store utilities, each as tall as its texts need.
    auto *layout = new QVBoxLayout(tab);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(16);
    layout->addWidget(m_backupPanel);
    layout->addWidget(m_updateCheckPanel);
    layout->addStretch();
    return tab;
}

QWidget *TFDLManager::emptyTab(const char *objectName)
{
    auto *tab = new QWidget;
    tab->setObjectName(QLatin1String(objectName));
    return tab;
}

void TFDLManager::FormCreate()
{
    Is64bit = true;
    Version = StartupRules::versionText(VerResStr(viProductVersion));
    m_aboutTab->setTitle(windowTitle() + QStringLiteral(" v") + Version);
    m_updateCheckPanel->setVersion(Version);
    // Defaults are set before readSettings, so a stored CustomColor replaces them, and with
    // nothing stored all sixteen stay white.
    CustomColor = StartupRules::defaultCustomColors();
    readSettings();
    QString bookmarkError;
    // The box is queued because the window is not shown yet; it appears once the event loop runs.
    if (!ReloadBookmarks(&bookmarkError)) {
        // Told once the window shows; until a reload reads the file, nothing replaces it.
        QMetaObject::invokeMethod(
            this,
            [this, bookmarkError] {
                MessageBox::show(this, QMessageBox::Critical,
                                 QStringLiteral("File error|") + bookmarkError +
                                     QStringLiteral(".\r\nNo bookmark is saved until it can be read."));
            },
            Qt::QueuedConnection);
    }
    // Must run before DriverRepair is created below, because that reads DriversFolder.
    setUpDriversFolder();
    ComPort = StartupRules::comPort(m_arguments);
    const Folders &folders = Folders::current();
    // A restore cut off by a crash leaves its hidden staging folder; one that cannot go stays hidden.
    StoreRestore::RemoveLeftovers(folders.storeFolder);
    // Any file in the store that matches the pattern, hidden ones included, turns the driver
    // checks off.
    SkipDriverChecks =
        !QDir(folders.storeFolder)
             .entryList({QString(StoreMarkers::kSkipDriverChecksPattern)}, QDir::Files | QDir::Hidden)
             .isEmpty();
    m_driverRepair =
        std::make_unique<DriverRepair>(this, DriverRepair::systemChecks(DriversFolder), SkipDriverChecks);
    // Follow-up work runs once the window shows, in this order.
    if (m_dataBaseTab->uploadChoice() == 0)
        QMetaObject::invokeMethod(m_dataBaseTab, &DataBaseTab::startAutomaticUpload, Qt::QueuedConnection);
    QMetaObject::invokeMethod(this, &TFDLManager::startBackgroundConversion, Qt::QueuedConnection);
    if (m_updateCheckDue)
        QMetaObject::invokeMethod(this, &TFDLManager::monthlyUpdateCheck, Qt::QueuedConnection);
    storeChanged();
}

void TFDLManager::storeChanged()
{
    // The DAN tab shows only while PDE_data.ini is in the store folder; the PDE data is reloaded
    // either way.
    m_pageControl->setTabVisible(
        tabDAN, QFileInfo::exists(Folders::current().storeFolder + QStringLiteral("PDE_data.ini")));
    m_danTab->LoadPDEData();
}

void TFDLManager::readSettings()
{
    const std::optional<Settings> settings = Settings::openForReading();
    // Without readable settings, everything keeps its defaults: no version-check day is written
    // and no dive computer is chosen.
    if (!settings)
        return;
    if (settings->valueExists(SettingsKeys::kFormPos))
        applyFormPos(settings->readString(SettingsKeys::kFormPos));
    if (settings->valueExists(SettingsKeys::kCustomColor))
        CustomColor = CommaText::split(settings->readString(SettingsKeys::kCustomColor));

    std::optional<int> storedCheckDay;
    if (settings->valueExists(SettingsKeys::kNewVersionCheck))
        storedCheckDay = settings->readInteger(SettingsKeys::kNewVersionCheck);
    // On a first run nothing is stored, so today + 61 is written and no check happens now.
    const StartupRules::VersionCheckPlan plan =
        StartupRules::planVersionCheck(storedCheckDay, DayNumber::today());
    if (plan.nextCheckDay)
        Settings::openForWriting().writeInteger(SettingsKeys::kNewVersionCheck, *plan.nextCheckDay);
    m_updateCheckDue = plan.checkNow;

    OldDivesSearched = settings->readBool(SettingsKeys::kOldDivesSearched, false);
    // The stored choice always counts: uploads the user asked to confirm never start on their own.
    if (settings->valueExists(SettingsKeys::kVdbOnlineSubmit))
        m_dataBaseTab->setUploadChoice(settings->readInteger(SettingsKeys::kVdbOnlineSubmit));
    // Queued so the stale mark is applied after construction has finished.
    if (SummaryCache::staleMarkStored(*settings))
        QMetaObject::invokeMethod(
            this, [this] { markDetailsTable(false); }, Qt::QueuedConnection);
    NewDivesFirst = settings->readBool(SettingsKeys::kNewDivesFirst, false);
    // Uses the current SortByDate as the default, so a missing key leaves it unchanged.
    SortByDate = settings->readBool(SettingsKeys::kSortByDate, SortByDate);
    // -1 is passed when no choice is stored.
    m_retrieveTab->chooseDiveComputer(settings->readInteger(SettingsKeys::kDiveCompSelect, -1));
}

void TFDLManager::applyFormPos(const QString &text)
{
    const StartupRules::FormPos pos = StartupRules::parseFormPos(text);
    if (pos.state == 1)
        setWindowState(Qt::WindowMinimized);
    else if (pos.state == 2)
        setWindowState(Qt::WindowMaximized);
    // Without a primary screen the size is empty, so placement rejects both axes and the window
    // stays where the system puts it.
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->size() : QSize();
    const StartupRules::Placement place = StartupRules::placement(pos, frameGeometry().size(), screenSize);
    // A position is one point: with either axis rejected the window system places the window.
    if (place.left && place.top)
        move(*place.left, *place.top);
}

void TFDLManager::setUpDriversFolder()
{
    DriversFolder = StartupRules::usbDriverFolder(Folders::current().downloadFolder);
    // An empty download folder leaves DriversFolder empty. The box says so, and start-up goes on.
    if (DriversFolder.isEmpty())
        MessageBox::show(this, QMessageBox::Critical, QStringLiteral("File error|Cannot get a temp file"));
}

void TFDLManager::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // showEvent runs on every show, including a restore from minimised; the flag limits FormShow
    // to the first one.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFDLManager::FormShow()
{
    if (m_arguments.isEmpty())
        return;
    const QString &first = m_arguments.first();
    // The first argument must contain ".nrdive" and name an existing file. Opening is queued so
    // the window is painted first.
    if (first.contains(kNrdive) && QFileInfo(first).isFile())
        QMetaObject::invokeMethod(this, &TFDLManager::openCommandLineDive, Qt::QueuedConnection);
}

void TFDLManager::openCommandLineDive()
{
    m_commandLineDive =
        CommandLineDive::storedDive(this, m_arguments.first(), Folders::current().storeFolder);
    if (m_commandLineDive.isEmpty())
        return;
    // setCurrentIndex on the tab already shown emits no change, so that case reloads the list
    // directly. A real switch reloads it through PageControlChange.
    if (m_pageControl->currentIndex() == tabView)
        m_diveLogs->reloadList();
    else
        m_pageControl->setCurrentIndex(tabView); // lists the dives
    // The list is painted and its buttons updated before the graph opens on top of it.
    repaint();
    m_diveLogs->updateButtonStates();
    m_diveLogs->LaunchDiveGraph(m_commandLineDive);
}

void TFDLManager::markDetailsTable(bool current)
{
    if (current)
        m_summaryCache->markCurrent();
    else
        m_summaryCache->markStale();
}

QWidget *TFDLManager::openDiveWindow(const DiveViewRequest &request)
{
    auto *dive = new TFDive(this);
    dive->Tag = request.Tag;
    dive->setWindowTitle(request.Caption);
    dive->MasterIndex = request.MasterIndex;
    dive->DiveFile = request.DiveFile;
    // A refused file has shown its error and released the window.
    if (request.load && !dive->LoadDiveFile())
        return nullptr;
    return dive;
}

void TFDLManager::NextBack(int direction, TFDive *sender)
{
    m_diveLogs->NextBack(direction, sender);
}

void TFDLManager::ExportGraphData(int masterIndex, TFDive *sender)
{
    // A dive window that is still listed exports its own line; otherwise masterIndex is used. A
    // line outside the master list exports nothing.
    const int index = m_diveLogs->diveWindows().masterIndexOf(sender);
    const int line = index >= 0 ? index : masterIndex;
    // A dive window exports its own dive.
    if (line >= 0 && line < m_diveLogs->masterFileList().size())
        exportDives({m_diveLogs->masterFileList()[line]}, sender ? static_cast<QWidget *>(sender) : this);
}

void TFDLManager::exportDives(const QStringList &names, QWidget *form)
{
    // The alias comes from the first name only, even when several dives are exported.
    if (!names.isEmpty())
        m_exportCommand.run(diveFiles(names), AliasScheme::Alias(SerialMap::filePath(), names.first()), form,
                            Version);
}

QStringList TFDLManager::diveFiles(const QStringList &names) const
{
    QStringList files;
    for (const QString &name : names)
        files << Folders::current().storeFolder + name + kNrdive;
    return files;
}

void TFDLManager::diveDetailsChanged()
{
    markDetailsTable(false);
}

void TFDLManager::closeDiveWindows()
{
    // Each saves its notes as it closes; none outlives the window it reports to.
    for (QWidget *dive : m_diveLogs->diveWindows().openWindows()) {
        // Null entries are skipped. Each window is closed before it is deleted, so its close
        // handling runs.
        if (dive) {
            dive->close();
            delete dive;
        }
    }
}

void TFDLManager::closeEvent(QCloseEvent *event)
{
    // The program ends with its main window: the windows it does not parent close with it.
    closeDiveWindows();
    // The details window is a separate top-level window, so it is closed here explicitly.
    m_details->close();
    QWidget::closeEvent(event);
}

void TFDLManager::stopBackgroundConversion()
{
    if (ConvertLtoSThd) {
        // This blocks until the thread has returned; the object is reset only after that, so a
        // running thread is never destroyed.
        ConvertLtoSThd->requestInterruption();
        ConvertLtoSThd->wait();
        ConvertLtoSThd.reset();
    }
}

void TFDLManager::startBackgroundConversion()
{
    // Destroying a running thread would end the program.
    stopBackgroundConversion();
    // A fresh thread starts each time; any earlier one has already been stopped and freed above.
    ConvertLtoSThd = std::make_unique<TConvertLargeToSmallThread>();
    ConvertLtoSThd->start(QThread::NormalPriority);
}

void TFDLManager::FormDestroy()
{
    // Settings are written first. The conversion and summary build are stopped before old
    // installers are removed.
    writeSettings();
    stopBackgroundConversion();
    m_summaryCache->stopBuild();
    deleteOldInstallers();
}

void TFDLManager::writeSettings()
{
    Settings settings = Settings::openForWriting();
    StartupRules::FormPos pos;
    // The frame geometry is saved whatever the state, in the order parseFormPos reads it back.
    pos.state = isMinimized() ? 1 : isMaximized() ? 2 : 0;
    const QRect frame = frameGeometry();
    pos.left = frame.x();
    pos.top = frame.y();
    pos.width = frame.width();
    pos.height = frame.height();
    settings.writeString(SettingsKeys::kFormPos, StartupRules::formPosText(pos));
    // An empty colour list writes nothing, so the stored value stays.
    if (!CustomColor.isEmpty())
        settings.writeString(SettingsKeys::kCustomColor, CommaText::join(CustomColor));
    m_summaryCache->saveStaleMark(settings);
    settings.writeInteger(SettingsKeys::kDiveCompSelect, m_retrieveTab->chosenDiveComputer());
}

void TFDLManager::deleteOldInstallers()
{
    const Folders &folders = Folders::current();
    const QStringList places =
        StartupRules::oldInstallerFolders(QDir::currentPath(), folders.dataRoot, folders.downloadFolder);
    // For version "2.31", nrdlm220.exe to nrdlm230.exe are removed from each folder. Files that
    // are not there are passed over.
    for (const int i : StartupRules::oldInstallerNumbers(Version)) {
        for (const QString &folder : places)
            QFile::remove(folder + QStringLiteral("nrdlm%1.exe").arg(i));
    }
}

void TFDLManager::ButtonHelpClick()
{
    // Beside the program in the build tree; in the shared documentation folder once installed.
    const QString program = Folders::current().programFolder;
    // The local file wins when it is beside the program; otherwise the shared documentation path
    // is used.
    const QString folder =
        QFileInfo::exists(program + kHelpFile) ? program : program + QStringLiteral("../share/doc/nrdlm/");
    if (ShellOpen(folder, kHelpFile))
        return;
    // No browser to show it (or no file): the user is told where the help lies.
    const QString path = QDir::cleanPath(folder + kHelpFile);
    MessageBox::show(
        this, QMessageBox::Information,
        QFileInfo::exists(path)
            ? QStringLiteral("Help|No web browser could be started. The help is the file\r\n\r\n") + path +
                  QStringLiteral("\r\n\r\nOpen it with any web browser.")
            : QStringLiteral("Help|The help file was not found. It belongs at\r\n\r\n") + path,
        QMessageBox::Ok, QPoint(50, 100));
}

void TFDLManager::PageControlChange(int index)
{
    // Each check is separate; only the tab just shown is refreshed.
    if (index == tabUpload)
        m_retrieveTab->TabSheetUploadShow();
    if (index == tabView)
        m_diveLogs->reloadList();
    if (index == tabUtils)
        m_backupPanel->TabSheetUtilsShow();
    if (index == tabDataBase)
        m_dataBaseTab->TabSheetDataBaseShow();
}

void TFDLManager::monthlyUpdateCheck()
{
    // If the user declines, nothing opens; otherwise the Settings tab shows and the check starts.
    if (!m_updateCheckPanel->askMonthlyCheck())
        return;
    m_pageControl->setCurrentIndex(tabUtils);
    m_updateCheckPanel->ButtonUpdatesClick();
}

void TFDLManager::transferStarting()
{
    // The details table is hidden and marked stale, so its next showing rebuilds it after the
    // transfer.
    m_details->hide();
    markDetailsTable(false);
}

void TFDLManager::setDriverRepair(std::unique_ptr<DriverRepair> repair)
{
    // Replaces the repair made in FormCreate; the earlier one is destroyed here.
    m_driverRepair = std::move(repair);
}

void TFDLManager::setListOrder(const DiveList::Options &order)
{
    SortByDate = order.sortByDate;
    NewDivesFirst = order.newDivesFirst;
}

QString TFDLManager::dr5VolumeSwitch() const
{
    return StartupRules::volumeSwitch(m_arguments);
}

QString TFDLManager::newDiveNames(const QList<TNewDiveUpload> &dives)
{
    return m_rename->newDiveNames(dives);
}

QStringList TFDLManager::showDiveLogs()
{
    // Same reload rule as openCommandLineDive, and the list is returned after the reload.
    if (m_pageControl->currentIndex() == tabView)
        m_diveLogs->reloadList();
    else
        m_pageControl->setCurrentIndex(tabView); // lists the dives
    return m_diveLogs->masterFileList();
}

void TFDLManager::requestDatabaseUpload()
{
    // Connected to DataBaseTab::requestUpload in createControls.
    Q_EMIT databaseUploadRequested();
}

void TFDLManager::showConfigReport(const ConfigReport::Report &report)
{
    m_configTab->showReport(report);
}

void TFDLManager::ButtonCheckListClick()
{
    TFCheckList dialog(this);
    placeOnScreen(&dialog, frameGeometry().topLeft() + QPoint(50, 30));
    // The pending page is cleared first, so a cancelled or declined dialog leaves no check list
    // for the next X1 transfer.
    m_retrieveTab->setUploadCheckList(std::nullopt);
    // A failed read still opens the dialog; it only stops the list from being saved.
    dialog.FormShow();
    if (dialog.exec() != QDialog::Accepted)
        return;
    // On accept, the page is handed to the Retrieve tab and that tab is shown for the transfer.
    m_retrieveTab->setUploadCheckList(dialog.FlashPageCheckList);
    m_pageControl->setCurrentIndex(tabUpload);
}
