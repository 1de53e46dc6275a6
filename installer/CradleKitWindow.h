#pragma once

#include "DeviceInstaller.h"

#include <QStringList>
#include <QWidget>

class QPushButton;
class QTextEdit;

// cradlekit32's window: a status box and an OK button. A second after it shows, it installs the
// driver package named on the command line and puts the outcome in the box; OK or closing ends it.
class CradleKitWindow : public QWidget
{
    Q_OBJECT

public:
    // arguments: the command line without the program name.
    CradleKitWindow(QStringList arguments, DeviceInstaller &installer, QWidget *parent = nullptr);

    QString statusText() const;
    QPushButton *okButton() const { return m_ok; }

Q_SIGNALS:
    void installed();

private:
    void install();
    void showStatus(const QString &text);
    void showResult(const QString &text);

    QStringList m_arguments;
    DeviceInstaller &m_installer;
    QTextEdit *m_status = nullptr;
    QPushButton *m_ok = nullptr;
};
