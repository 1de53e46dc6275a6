#pragma once

#include "UsbDriverState.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// A file the program carries and writes into the drivers folder when a repair needs it.
struct DriverFile
{
    QString source; // a file or a resource (":/...")
    QString name;   // relative to the drivers folder
};

// The X1 attachment's driver checks and repair steps: which driver each product ID has, which bridge
// is plugged in, re-programming it, writing the driver package and running the installer. Everything
// written is removed again when this object goes, with the USB layers it bound.
class UsbDriverChecks
{
public:
    // Runs a program with arguments and waits for it without a limit; its exit code, -1 when it could
    // not be started or crashed.
    using ProgramRunner = std::function<int(const QString &program, const QStringList &arguments,
                                            const QString &workingFolder)>;

    struct Places
    {
        QString sysfsRoot = QStringLiteral("/sys");
        QString driversFolder;                    // ends with "/"
        QString tempFolder;                       // ends with "/"
        QString systemRoot = QStringLiteral("/"); // where the udev rules folders are looked for
    };

    // installerName and packageName name files of driverFiles: the installer program and the driver
    // package handed to it.
    UsbDriverChecks(Places places, QList<DriverFile> driverFiles, QString installerName, QString packageName);
    ~UsbDriverChecks();
    UsbDriverChecks(const UsbDriverChecks &) = delete;
    UsbDriverChecks &operator=(const UsbDriverChecks &) = delete;

    void setProgramRunner(ProgramRunner runner) { m_runner = std::move(runner); }
    void setRunningAsRoot(bool root) { m_runningAsRoot = root; }
    // The installer to run instead of the one written into the drivers folder.
    void setInstallerProgram(QString path) { m_installerProgram = std::move(path); }

    bool CheckDriverState();
    const DriverState &state() const { return m_state; }
    bool FindAttachment();
    std::uint16_t detectedPid() const { return m_detectedPid; }
    bool AttachmentPidWrong();
    bool AttachmentDriverWrong();
    bool ReprogramAttachment(std::uint16_t &pid);
    bool CopyDriverFiles();
    bool PrepareUsbLibrary();
    bool RunDriverInstaller(std::uint16_t pid, int x, int y);
    const QString &driversFolder() const { return m_places.driversFolder; }
    static QString LongFolderName(const QString &folder);

private:
    void cleanUp();

    Places m_places;
    QList<DriverFile> m_driverFiles;
    QString m_installerName;
    QString m_packageName;
    QString m_installerProgram;
    ProgramRunner m_runner;
    bool m_runningAsRoot;
    DriverState m_state;
    std::uint16_t m_detectedPid = 0;
    bool m_filesCopied = false;
    QStringList m_writtenFiles;
};
