/*
 * Runs the fixed-size installer window. The constructor lays out a read-only status box and a
 * disabled OK button, and a one-second timer then calls install. install checks the command line,
 * hands the package to the DeviceInstaller and reports the outcome through showStatus. Both the
 * success path and showResult enable OK, beep and emit installed, which marks the end of the run.
 * The window keeps the raw argument list and parses it again in install.
 */
#include "CradleKitWindow.h"

#include "CradleKitTexts.h"
#include "InstallerCommandLine.h"

#include <QApplication>
#include <QFileInfo>
#include <QPushButton>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

using namespace CradleKitTexts;

namespace {
// These are the longest hardware ID and package path accepted; one character more gives the
// invalid-parameters text.
constexpr int kMaxHardwareId = 127;
constexpr int kMaxInfPath = 259;
const QString kCrLf = QStringLiteral("\r\n");
} // namespace

CradleKitWindow::CradleKitWindow(QStringList arguments, DeviceInstaller &installer, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      m_arguments(std::move(arguments)), m_installer(installer)
{
    setObjectName(text(IDS_CLASS_NAME));
    setWindowTitle(text(IDS_CAPTION));
    setFixedSize(300, 150);
    const InstallerCommandLine line = InstallerCommandLine::parse(m_arguments);
    // A y given alone is ignored; an x with no y puts the window at row 450.
    if (line.x)
        move(*line.x, line.y.value_or(450));

    m_status = new QTextEdit(this);
    m_status->setReadOnly(true);
    m_status->setGeometry(18, 20, 260, 60);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setGeometry(120, 90, 60, 25);
    m_ok->setDefault(true);
    m_ok->setEnabled(false);
    connect(m_ok, &QPushButton::clicked, this, &QWidget::close);
    showStatus(QStringLiteral("Starting driver install..."));

    // The delay puts the window and its starting text on screen before the install begins, because
    // the install blocks the event loop.
    QTimer::singleShot(1000, this, &CradleKitWindow::install);
}

QString CradleKitWindow::statusText() const
{
    return m_status->toPlainText();
}

void CradleKitWindow::install()
{
    const InstallerCommandLine line = InstallerCommandLine::parse(m_arguments);
    const QString hardwareId = withoutQuotes(line.hardwareId);
    QString status = text(IDS_FAILED) + kCrLf;
    // The checks run in order and the first one that fails decides the text: missing parameters
    // come before lengths, and lengths come before the file's existence.
    if (hardwareId.isEmpty() || line.infPath.isEmpty())
        return showResult(status + text(IDS_MISSING_PARAMETERS));
    if (hardwareId.size() > kMaxHardwareId || line.infPath.size() > kMaxInfPath)
        return showResult(status + text(IDS_INVALID_PARAMETERS));
    if (!QFileInfo(line.infPath).isFile())
        return showResult(status + text(IDS_FILE_NOT_FOUND) + kCrLf + u'"' + line.infPath + u'"');

    showStatus(text(IDS_INSTALLING) + kCrLf);
    QApplication::processEvents(); // the box shows what is under way while the layer works
    bool needReboot = false;
    if (m_installer.DiInstallDriver(line.infPath, DeviceInstaller::DIIRFLAG_FORCE_INF, &needReboot)) {
        status = text(IDS_COMPLETE);
        if (needReboot)
            status += kCrLf + text(IDS_REBOOT);
        showStatus(status);
        m_ok->setEnabled(true);
        QApplication::beep();
        Q_EMIT installed();
        return;
    }
    showResult(text(IDS_FAILED) + kCrLf + failureDetail(m_installer.lastError(), line.infPath));
}

void CradleKitWindow::showStatus(const QString &text)
{
    // The box is a plain edit control: CR LF breaks lines.
    m_status->setPlainText(QString(text).replace(kCrLf, QStringLiteral("\n")));
    QTextCursor cursor(m_status->document());
    cursor.select(QTextCursor::Document);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignHCenter);
    cursor.mergeBlockFormat(centred);
}

void CradleKitWindow::showResult(const QString &text)
{
    showStatus(text);
    m_ok->setEnabled(true);
    QApplication::beep();
    Q_EMIT installed();
}
