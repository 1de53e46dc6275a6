#pragma once

#include <QUrl>
#include <QWidget>

class QLabel;
class QPushButton;

// The update check and proxy controls of the "Settings" tab: "Proxy settings", "Check for program
// updates" with its result label, and "Download now" once a newer version is known.
class UpdateCheckPanel : public QWidget
{
    Q_OBJECT

public:
    explicit UpdateCheckPanel(QWidget *parent = nullptr);

    // The running program's version text, as the main window shows it.
    void setVersion(const QString &version) { m_version = version; }

    void ButtonProxyClick();
    void ButtonUpdatesClick();
    // Opens the new version's address and ends the program.
    void ButtonNewDownloadClick();
    // The monthly reminder: true when the user wants the check now.
    bool askMonthlyCheck();

    QLabel *labelUpdates() const { return m_labelUpdates; }
    QPushButton *buttonNewDownload() const { return m_buttonNewDownload; }
    QUrl downloadAddress() const { return m_downloadAddress; }

private:
    QWidget *mainWindow() const { return window(); }
    void setLabelBold(bool bold);

    QString m_version;
    QUrl m_downloadAddress;
    QPushButton *m_buttonProxy = nullptr;
    QPushButton *m_buttonUpdates = nullptr;
    QLabel *m_labelUpdates = nullptr;
    QPushButton *m_buttonNewDownload = nullptr;
};
