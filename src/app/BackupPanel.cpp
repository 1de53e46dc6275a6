/*
 * Runs the store utilities behind three buttons. Export and copy run on the GUI thread under a
 * WaitCursor, repainting their bar on each progress callback. Import runs StoreRestore on a
 * QThread held in m_restore, posts its progress back to the GUI thread, and restoreFinished
 * reports the result. While m_restore is set, the buttons are disabled and the override cursor
 * stays pushed until restoreFinished or the destructor pops it. Import and copy stop the host's
 * background conversion first and restart it afterwards, so the new files get sealed or re-keyed.
 */
#include "BackupPanel.h"

#include "FileDialog.h"
#include "Folders.h"
#include "MessageBox.h"
#include "OrvaneImport.h"
#include "StoreBackup.h"
#include "StoreFiles.h"
#include "StoreRestore.h"
#include "StoreUtilsHost.h"

#include <QApplication>
#include <QBoxLayout>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include <utility>

namespace {

const QString kZipFilter = QStringLiteral("Zipped archive (*.zip)");
constexpr QPoint kDialogPosition(50, 120);

// The hourglass for the length of one utility, whichever way it ends.
class WaitCursor
{
public:
    // Override cursors stack, so each WaitCursor pops exactly the one it pushed; copying is
    // deleted so that one push is never popped twice.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

QString orvaneFolder()
{
    const QString folder = OrvaneImport::OrvaneStoreFolder(Folders::current().storeFolder);
    // An empty string means there is no store to copy from, whether no folder is configured or the
    // path is not a folder.
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

QString refusedText(const QList<StoreRestore::Refusal> &refused)
{
    QString text = QStringLiteral("Import dive files|These archive entries were not restored:");
    for (const StoreRestore::Refusal &refusal : refused)
        text += QStringLiteral("\r\n%1 (%2)").arg(refusal.entry, refusal.reason);
    return text;
}

} // namespace

BackupPanel::BackupPanel(StoreUtilsHost *host, QWidget *parent) : QWidget(parent), m_host(host)
{
    setObjectName(QStringLiteral("BackupPanel"));
    auto *box = new QGroupBox(QStringLiteral(" Dive logs "), this);

    m_buttonSavelogs = new QPushButton(QStringLiteral("Export / backup"), box);
    m_buttonSavelogs->setObjectName(QStringLiteral("ButtonSavelogs"));
    connect(m_buttonSavelogs, &QPushButton::clicked, this, &BackupPanel::ButtonSavelogsClick);
    m_buttonLoadDivelogs = new QPushButton(QStringLiteral("Import"), box);
    m_buttonLoadDivelogs->setObjectName(QStringLiteral("ButtonLoadDivelogs"));
    connect(m_buttonLoadDivelogs, &QPushButton::clicked, this, &BackupPanel::ButtonLoadDivelogsClick);
    m_progressBarZip = new QProgressBar(box);
    m_progressBarZip->setObjectName(QStringLiteral("ProgressBarZip"));
    m_progressBarZip->setTextVisible(false);
    m_progressBarZip->setMaximumHeight(14);

    m_labelVPLive =
        new QLabel(QStringLiteral("Import dives from Orvane Live divelog manager (if installed)"), box);
    m_buttonVPLive = new QPushButton(QStringLiteral("Copy"), box);
    m_buttonVPLive->setObjectName(QStringLiteral("ButtonVPLive"));
    connect(m_buttonVPLive, &QPushButton::clicked, this, &BackupPanel::ButtonVPLiveImportClick);
    m_progressBarCopy = new QProgressBar(box);
    m_progressBarCopy->setObjectName(QStringLiteral("ProgressBarCopy"));
    m_progressBarCopy->setTextVisible(false);
    m_progressBarCopy->setMaximumHeight(14);

    // Layouts, so that the panel grows with its texts at any font size.
    auto *zipButtons = new QHBoxLayout;
    zipButtons->addWidget(m_buttonSavelogs);
    zipButtons->addWidget(m_buttonLoadDivelogs);
    zipButtons->addStretch();
    auto *copyRow = new QHBoxLayout;
    copyRow->addWidget(m_buttonVPLive);
    copyRow->addWidget(m_progressBarCopy, 1);
    auto *boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(16, 8, 16, 12);
    boxLayout->addLayout(zipButtons);
    boxLayout->addWidget(m_progressBarZip);
    boxLayout->addSpacing(8);
    boxLayout->addWidget(m_labelVPLive);
    boxLayout->addLayout(copyRow);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
}

BackupPanel::~BackupPanel()
{
    // A restore cannot be cut short without leaving the store half restored: it is waited for.
    if (m_restore) {
        // Blocking here lets the thread end before m_restore is deleted. restoreFinished will not
        // run now, so its cursor pop is done here.
        m_restore->wait();
        QApplication::restoreOverrideCursor();
    }
}

void BackupPanel::TabSheetUtilsShow()
{
    m_progressBarZip->setValue(0);
    m_progressBarCopy->setValue(0);
    // Copy is offered only when the other program's store folder exists.
    m_buttonVPLive->setEnabled(!orvaneFolder().isEmpty());
}

void BackupPanel::setProgress(QProgressBar *bar, int value)
{
    bar->setValue(value);
    // The bar uses repaint rather than update because export and copy run on the GUI thread, and
    // no paint event would be handled before they end.
    bar->repaint();
}

void BackupPanel::ButtonSavelogsClick()
{
    setProgress(m_progressBarZip, 0);
    const std::optional<FileDialog::Answer> answer = FileDialog::save(
        this, {QStringLiteral("Export / backup dive files:  Save As"), Folders::current().logsFolder,
               kZipFilter, QStringLiteral("nrdlm_dives"), kDialogPosition});
    if (!answer)
        return;
    QString file = answer->file;
    // Only a name with no suffix gets .zip added; "dives.bak" stays as typed.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".zip");
    StoreBackup::Result result;
    {
        // The cursor is scoped so it is restored before any error box appears.
        WaitCursor wait;
        result = StoreBackup::Backup(file, [this](int percent) { setProgress(m_progressBarZip, percent); });
    }
    if (!result.ok) {
        setProgress(m_progressBarZip, 0);
        MessageBox::show(window(), QMessageBox::Critical, QStringLiteral("Export / backup|") + result.error);
    }
}

void BackupPanel::ButtonLoadDivelogsClick()
{
    // A restore is already under way. Its buttons are disabled, and a direct call is refused as
    // well.
    if (m_restore)
        return;
    setProgress(m_progressBarZip, 0);
    const std::optional<FileDialog::Answer> answer =
        FileDialog::open(this, {QStringLiteral("Import dive files from:  Open"),
                                Folders::current().logsFolder, kZipFilter, QString(), kDialogPosition});
    if (!answer || !QFileInfo(answer->file).isFile())
        return;
    m_host->markDetailsTable(false);
    // The host is told before the thread starts, so its conversion does not run over the store
    // while the store is being restored.
    m_host->stopBackgroundConversion();
    // A large archive takes a while: the window stays responsive and shows the restore's progress.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setButtonsEnabled(false);
    const QString archive = answer->file;
    QProgressBar *bar = m_progressBarZip;
    m_restore.reset(QThread::create([this, archive, bar] {
        m_restoreResult = StoreRestore::Restore(archive, [bar](int percent) {
            // Widgets belong to the GUI thread, so each percentage is queued to that thread rather
            // than set here.
            QMetaObject::invokeMethod(
                bar, [bar, percent] { bar->setValue(percent); }, Qt::QueuedConnection);
        });
    }));
    // The connection is queued so that restoreFinished runs on the GUI thread, where it may delete
    // the QThread object that emitted the signal.
    connect(m_restore.get(), &QThread::finished, this, &BackupPanel::restoreFinished, Qt::QueuedConnection);
    m_restore->start();
}

void BackupPanel::restoreFinished()
{
    // finished can arrive before the thread has fully returned; waiting first makes deleting the
    // QThread object allowed.
    m_restore->wait();
    m_restore.reset();
    QApplication::restoreOverrideCursor();
    setButtonsEnabled(true);
    // std::exchange also clears the member, ready for the next import.
    const StoreRestore::Result result = std::exchange(m_restoreResult, {});
    if (!result.ok) {
        setProgress(m_progressBarZip, 0);
        MessageBox::show(window(), QMessageBox::Critical,
                         QStringLiteral("Import dive files|") + result.failureText());
        // A failed restore that still restored some files carries on, so those files are converted
        // and shown.
        if (result.restored.isEmpty())
            return;
    }
    // The restored files are sealed or re-keyed as the conversion does at start-up.
    m_host->startBackgroundConversion();
    m_host->storeChanged();
    if (!result.refused.isEmpty())
        MessageBox::show(window(), QMessageBox::Warning, refusedText(result.refused));
    if (!result.warnings.isEmpty())
        MessageBox::show(window(), QMessageBox::Critical,
                         QStringLiteral("Import dive files|") + result.warnings.join(QStringLiteral("\r\n")));
}

void BackupPanel::setButtonsEnabled(bool enabled)
{
    m_buttonSavelogs->setEnabled(enabled);
    m_buttonLoadDivelogs->setEnabled(enabled);
    // Re-enabling still leaves Copy off when there is no store to copy from.
    m_buttonVPLive->setEnabled(enabled && !orvaneFolder().isEmpty());
}

void BackupPanel::ButtonVPLiveImportClick()
{
    const QString folder = orvaneFolder();
    if (folder.isEmpty())
        return;
    m_host->stopBackgroundConversion();
    OrvaneImport::Result result;
    {
        WaitCursor wait;
        m_progressBarCopy->setMaximum(
            int(StoreFiles::withSuffix(folder, QLatin1String(OrvaneImport::kDiveExtension)).size()));
        setProgress(m_progressBarCopy, 0);
        result =
            OrvaneImport::Import(folder, [this](int done, int) { setProgress(m_progressBarCopy, done); });
        if (result.copied > 0)
            m_host->markDetailsTable(false);
    }
    // Copied files keep their content: the conversion seals or re-keys them.
    m_host->startBackgroundConversion();
    // The count box appears even when nothing was copied, showing 0.
    MessageBox::show(window(), QMessageBox::Information,
                     QStringLiteral("Dive log transfer|Imported %1 dives from Orvane dive log manager.")
                         .arg(result.copied),
                     QMessageBox::Ok, QPoint(200, 75));
    // Warnings follow in a second box, trimmed of surrounding whitespace.
    if (!result.warnings.isEmpty())
        MessageBox::show(window(), QMessageBox::Critical,
                         QStringLiteral("Dive log transfer|") + result.warnings.trimmed());
}
