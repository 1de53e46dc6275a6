/*
 * Builds the dive database tab and runs its uploads. The two-way choice is written to settings
 * under kVdbOnlineSubmit on each click and read back when the tab shows. createThread starts a
 * TVDBThread, and VDBUpload holds the run's mode, turning away every new request until
 * threadFinished resets it. The thread's signals reach this tab and the progress window queued.
 * When it ends, the tab waits for it, keeps the submit page it ended with for the next run, drops
 * it and emits uploadFinished.
 */
#include "DataBaseTab.h"

#include "LinkLabel.h"
#include "LocaleFormats.h"
#include "MessageBox.h"
#include "RadioGroup.h"
#include "ScreenPlace.h"
#include "ServerSettings.h"
#include "Settings.h"
#include "SettingsKeys.h"
#include "Shell.h"
#include "TFUploadProgress.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLabel *wrappedLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

} // namespace

// The submit page starts from the server settings and is replaced after each run with the one that
// run ended on.
DataBaseTab::DataBaseTab(QWidget *mainWindow)
    : m_mainWindow(mainWindow), m_defaultSubmitPage(ServerSettings::diveDatabase().toString())
{
    setObjectName(QStringLiteral("TabSheetDataBase"));
    m_radioGroupVDB = new RadioGroup(
        QString(), {QStringLiteral("Automatic (recommended)"), QStringLiteral("Manual confirmations")}, 1);
    m_radioGroupVDB->setObjectName(QStringLiteral("RadioGroupVDB"));
    // The default is set before the click connection exists, so it writes nothing to settings.
    m_radioGroupVDB->setItemIndex(0);
    connect(m_radioGroupVDB, &RadioGroup::clicked, this, &DataBaseTab::RadioGroupVDBClick);
    m_btnDataBase = new QPushButton(QStringLiteral("Upload dives now"));
    m_btnDataBase->setObjectName(QStringLiteral("BtnDataBase"));
    connect(m_btnDataBase, &QPushButton::clicked, this, &DataBaseTab::BtnDataBaseClick);
    m_label33 = new LinkLabel(QStringLiteral("Nereon Database website"));
    m_label33->setObjectName(QStringLiteral("Label33"));
    connect(m_label33, &LinkLabel::clicked, this, &DataBaseTab::Label33Click);

    auto *choice = new QHBoxLayout;
    choice->addWidget(m_radioGroupVDB, 1);
    choice->addSpacing(12);
    choice->addWidget(m_btnDataBase, 0, Qt::AlignBottom);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(15, 16, 15, 12);
    layout->setSpacing(12);
    layout->addWidget(wrappedLabel(QStringLiteral(
        "Contribute your dives to the Orvane Online dive database.  Your dives can add understanding of "
        "current technical dive practices.   Researchers and industry may see and study actual dive "
        "schedules.")));
    layout->addWidget(wrappedLabel(QStringLiteral(
        "All submissions are completely anonymous.  Your serial number and other identifying marks are not "
        "displayed.  Only you know which dives are yours, by searching for the date and depth details.")));
    layout->addWidget(wrappedLabel(
        QStringLiteral("The upload process will automatically strip out any dive less than 10m, or shorter "
                       "than 5 minutes.  All personal identity details are removed too.")));
    layout->addLayout(choice);
    layout->addWidget(m_label33);
    layout->addStretch();

    // The progress window is a child of the main window, not of this tab. Its Cancel goes to
    // StopVDBUpload.
    m_progress = new TFUploadProgress(mainWindow);
    connect(m_progress, &TFUploadProgress::cancelRequested, this, &DataBaseTab::StopVDBUpload);
}

DataBaseTab::~DataBaseTab()
{
    m_thread.reset();
}

int DataBaseTab::uploadChoice() const
{
    return m_radioGroupVDB->itemIndex();
}

void DataBaseTab::setUploadChoice(int choice)
{
    m_radioGroupVDB->setItemIndex(choice);
}

// With no readable settings, or no stored choice, the radio group keeps its current index (0 at
// first).
void DataBaseTab::TabSheetDataBaseShow()
{
    const std::optional<Settings> settings = Settings::openForReading();
    if (settings && settings->valueExists(SettingsKeys::kVdbOnlineSubmit))
        m_radioGroupVDB->setItemIndex(settings->readInteger(SettingsKeys::kVdbOnlineSubmit));
}

void DataBaseTab::RadioGroupVDBClick(int index)
{
    Settings::openForWriting().writeInteger(SettingsKeys::kVdbOnlineSubmit, index);
}

void DataBaseTab::Label33Click()
{
    ShellOpen(QString(), ServerSettings::diveDatabaseWebsite().toString());
}

// A click on "Upload dives now" is a confirmed run without the question, so missing keys are
// reported in a box.
void DataBaseTab::BtnDataBaseClick()
{
    if (VDBUpload == vdbIdle)
        createThread(vdbConfirmed);
}

void DataBaseTab::requestUpload()
{
    if (VDBUpload != vdbIdle)
        return;
    // The idle check is repeated when the queued call runs, since a run may have started in
    // between.
    if (m_radioGroupVDB->itemIndex() == 0)
        QMetaObject::invokeMethod(this, &DataBaseTab::startAutomaticUpload, Qt::QueuedConnection);
    else
        QMetaObject::invokeMethod(this, &DataBaseTab::confirmUpload, Qt::QueuedConnection);
}

void DataBaseTab::startAutomaticUpload()
{
    if (VDBUpload == vdbIdle)
        createThread(vdbAutomatic);
}

void DataBaseTab::confirmUpload()
{
    QApplication::beep();
    const QMessageBox::StandardButton answer = MessageBox::show(
        m_mainWindow, QMessageBox::Question,
        QStringLiteral("Database upload requested|These dives should be added to the database.  Continue?"),
        QMessageBox::Ok | QMessageBox::Cancel, QPoint(10, 50));
    // Idle is checked again after the modal box, since a run may have begun while it was open.
    if (answer == QMessageBox::Ok && VDBUpload == vdbIdle)
        createThread(vdbConfirmed);
}

void DataBaseTab::StopVDBUpload()
{
    if (m_thread)
        m_thread->StopVDBUpload();
}

void DataBaseTab::createThread(UploadMode mode)
{
    const std::optional<VDBKeys> keys = VDBKeys::fromSettings();
    if (!keys) {
        // Missing keys stop an automatic run silently. Only a confirmed run says why.
        if (mode == vdbConfirmed)
            MessageBox::show(m_mainWindow, QMessageBox::Critical,
                             QStringLiteral("Dive database|The settings DiveDatabase/DigitKey and "
                                            "DiveDatabase/SwapPairs do not hold the database's tables."));
        return;
    }
    // The mode is set before the thread exists, so any request arriving from here on is ignored.
    VDBUpload = mode;
    VDBUploadRun::Options options;
    options.silent = mode == vdbAutomatic;
    options.defaultSubmitPage = m_defaultSubmitPage;
    options.keys = *keys;
    options.decimalSeparator = LocaleFormats::decimalSeparator();
    m_thread = std::make_unique<TVDBThread>(options);
    TVDBThread *thread = m_thread.get();
    // All connections are queued, so the slots, including the beep, run in this tab's thread
    // whichever thread emits.
    connect(thread, &TVDBThread::showProgress, this, &DataBaseTab::showProgress, Qt::QueuedConnection);
    connect(thread, &TVDBThread::status, m_progress, &TFUploadProgress::Status, Qt::QueuedConnection);
    connect(thread, &TVDBThread::position, m_progress, &TFUploadProgress::setPosition, Qt::QueuedConnection);
    connect(thread, &TVDBThread::closeProgress, m_progress, &QWidget::close, Qt::QueuedConnection);
    connect(
        thread, &TVDBThread::beep, this, [] { QApplication::beep(); }, Qt::QueuedConnection);
    connect(thread, &QThread::finished, this, &DataBaseTab::threadFinished, Qt::QueuedConnection);
    thread->start();
}

void DataBaseTab::showProgress()
{
    // Only the first showProgress of a run resets the window and places it 50 px right and 250 px
    // down from the main window's corner. Later calls while it is visible do nothing.
    if (m_progress->isVisible())
        return;
    m_progress->Status(QString());
    m_progress->setPosition(10);
    placeOnScreen(m_progress, m_mainWindow->frameGeometry().topLeft() + QPoint(50, 250));
    m_progress->show();
}

void DataBaseTab::threadFinished()
{
    if (!m_thread)
        return;
    m_thread->wait(); // finished() comes just before the thread ends
    // The outcome and the submit page must be read before reset destroys the thread.
    const VDBUploadRun::Outcome outcome = m_thread->outcome();
    m_defaultSubmitPage = m_thread->defaultSubmitPage();
    m_thread.reset();
    // Idle is restored before the signal, so a handler may start another upload at once.
    VDBUpload = vdbIdle;
    Q_EMIT uploadFinished(outcome);
}
