/*
 * A panel with the update-check button, a status label, a proxy-settings button and a download
 * button that starts hidden. The update check runs UpdateCheck::Check under a wait cursor and
 * writes its progress texts into the label. If the server cannot be reached, the user is offered
 * the requested address in the browser. Otherwise the answer is shown in the label. For a new
 * version, the download address is stored, the download button appears, and the user is asked
 * whether to download now. Downloading opens the address and closes the main window. The proxy
 * button asks for a host and then a port, each starting from the stored value, and writes both
 * back.
 */
#include "UpdateCheckPanel.h"

#include "InputBox.h"
#include "LocaleFormats.h"
#include "MessageBox.h"
#include "PdeData.h"
#include "ServerSettings.h"
#include "Shell.h"
#include "UpdateCheck.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {
const QString kProxyCaption = QStringLiteral("Enter proxy values");
// Offsets passed to InputBox::ask and MessageBox::show along with each box.
const QPoint kProxyBoxOffset(25, 100);
const QPoint kUpdateBoxOffset(20, 150);
} // namespace

UpdateCheckPanel::UpdateCheckPanel(QWidget *parent) : QWidget(parent)
{
    m_buttonProxy = new QPushButton(QStringLiteral("Proxy settings"));
    m_buttonProxy->setObjectName(QStringLiteral("ButtonProxy"));
    m_buttonProxy->setToolTip(QStringLiteral("For those on a network with net access via a proxy."));
    connect(m_buttonProxy, &QPushButton::clicked, this, &UpdateCheckPanel::ButtonProxyClick);
    m_buttonUpdates = new QPushButton(QStringLiteral("Check for program updates"));
    m_buttonUpdates->setObjectName(QStringLiteral("ButtonUpdates"));
    connect(m_buttonUpdates, &QPushButton::clicked, this, &UpdateCheckPanel::ButtonUpdatesClick);
    m_labelUpdates = new QLabel;
    m_labelUpdates->setObjectName(QStringLiteral("LabelUpdates"));
    // The label is bold when at rest; it is drawn plain while a check is running.
    setLabelBold(true);
    m_buttonNewDownload = new QPushButton(QStringLiteral("Download now"));
    m_buttonNewDownload->setObjectName(QStringLiteral("ButtonNewDownload"));
    m_buttonNewDownload->setVisible(false);
    connect(m_buttonNewDownload, &QPushButton::clicked, this, &UpdateCheckPanel::ButtonNewDownloadClick);

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_buttonUpdates, 0, 0);
    layout->addWidget(m_labelUpdates, 0, 1, 1, 2);
    layout->addWidget(m_buttonProxy, 1, 0);
    layout->addWidget(m_buttonNewDownload, 1, 2);
    layout->setColumnStretch(1, 1);
}

void UpdateCheckPanel::setLabelBold(bool bold)
{
    QFont font = m_labelUpdates->font();
    font.setBold(bold);
    m_labelUpdates->setFont(font);
}

void UpdateCheckPanel::ButtonProxyClick()
{
    QString host;
    QString port;
    // The stored host and port fill the two input boxes at the start.
    PdeData::ReadProxy(host, port);
    const std::optional<QString> newHost =
        InputBox::ask(mainWindow(), kProxyCaption, QStringLiteral("proxy IP address.. eg. 192.168.123.123"),
                      host, kProxyBoxOffset);
    if (!newHost)
        return;
    const std::optional<QString> newPort = InputBox::ask(
        mainWindow(), kProxyCaption, QStringLiteral("proxy port number.. eg. 8080"), port, kProxyBoxOffset);
    // Cancelling either box writes nothing; both values have to be confirmed before the write at
    // 993.
    if (!newPort)
        return;
    QString error;
    if (!PdeData::WriteProxy(*newHost, *newPort, &error))
        MessageBox::show(mainWindow(), QMessageBox::Critical, QStringLiteral("File error|") + error);
}

void UpdateCheckPanel::ButtonUpdatesClick()
{
    // The wait cursor is restored at 1007, before any message box appears.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setLabelBold(false);
    const UpdateCheck::Result result =
        UpdateCheck::Check(ServerSettings::updateServer(), m_version, LocaleFormats::decimalSeparator(),
                           [this](const QString &text) {
                               m_labelUpdates->setText(text);
                               // repaint draws each progress text at once, since Check does not
                               // return until the check has ended.
                               m_labelUpdates->repaint();
                           });
    QApplication::restoreOverrideCursor();
    // The progress text is cleared; the branches below set the final text, except when the answer
    // is Empty.
    m_labelUpdates->clear();
    setLabelBold(true);
    if (!result.connected) {
        if (MessageBox::show(mainWindow(), QMessageBox::Question,
                             QLatin1String(UpdateCheck::kNetworkErrorText),
                             QMessageBox::Yes | QMessageBox::No, kUpdateBoxOffset) == QMessageBox::Yes)
            ShellOpen(QString(), result.requested.toString());
        return;
    }
    switch (result.answer.kind) {
    case UpdateCheck::Answer::Empty:
        return;
    case UpdateCheck::Answer::Current:
        m_labelUpdates->setText(QLatin1String(UpdateCheck::kCurrentText));
        return;
    case UpdateCheck::Answer::Malformed:
        m_labelUpdates->setText(QLatin1String(UpdateCheck::kNotUnderstoodText));
        return;
    case UpdateCheck::Answer::NewVersion:
        break;
    }
    m_labelUpdates->setText(QLatin1String(UpdateCheck::kDownloadText));
    // The address is kept so that the now visible download button can open it later, not only
    // through the box below.
    m_downloadAddress = result.answer.downloadAddress;
    m_buttonNewDownload->setVisible(true);
    QApplication::beep();
    if (MessageBox::show(mainWindow(), QMessageBox::Information,
                         UpdateCheck::NewVersionQuestion(result.answer.version),
                         QMessageBox::Ok | QMessageBox::Cancel, kUpdateBoxOffset) == QMessageBox::Ok)
        ButtonNewDownloadClick();
}

void UpdateCheckPanel::ButtonNewDownloadClick()
{
    ShellOpen(QString(), m_downloadAddress.toString());
    // The main window closes right after the download address has been handed to the shell.
    mainWindow()->close();
}

bool UpdateCheckPanel::askMonthlyCheck()
{
    QApplication::beep();
    // True only when the user answers Yes.
    return MessageBox::show(mainWindow(), QMessageBox::Question,
                            QStringLiteral("Monthly program checks.|Check now for updated program version?"),
                            QMessageBox::Yes | QMessageBox::No, QPoint(100, 75)) == QMessageBox::Yes;
}
