/*
 * Checks and prepares the CP210x USB bridge of the X1 attachment and its drivers. It reads which
 * drivers are installed, finds attached bridges through the CP210x library and reads their product
 * ID from each bridge's full path, and can rewrite a single bridge's product ID, serial and
 * product text. Driver files are copied into a drivers folder, the installer runs through an
 * elevated command, and cleanUp, also run by the destructor, unloads both libraries and removes
 * what was written.
 */
#include "UsbDriverChecks.h"

#include "Cp210xManufacturing.h"
#include "InstallerCommand.h"
#include "SiCP210x.h"
#include "UsbXpress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <array>
#include <unistd.h>

using namespace Cp210x;

namespace {

int runAndWait(const QString &program, const QStringList &arguments, const QString &workingFolder)
{
    QProcess process;
    process.setWorkingDirectory(workingFolder);
    // The child's output goes straight to this process's own output channels; the runner only
    // reports the exit code.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(-1))
        return -1;
    process.waitForFinished(-1);
    // A program that cannot start or that crashes gives -1, so callers read only 0 as success.
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

// The product ID named in a bridge's full path; 0 when it names none.
std::uint16_t pidInPath(const QString &path)
{
    const QString upper = path.toUpper();
    const qsizetype at = upper.indexOf(QStringLiteral("PID_"));
    if (at < 0)
        return 0;
    bool ok = false;
    // The four characters after "PID_" are read as hex: a path holding "PID_EA61" gives 0xEA61.
    const uint pid = upper.mid(at + 4, 4).toUInt(&ok, 16);
    return ok ? std::uint16_t(pid) : 0;
}

QString productPath(std::uint32_t device, bool *ok)
{
    // The zero-filled buffer leaves the returned text terminated within its size.
    std::array<char, CP210x_MAX_DEVICE_STRLEN> text{};
    *ok = CP210x_GetProductString(device, text.data(), CP210x_RETURN_FULL_PATH) == CP210x_SUCCESS;
    return QString::fromLatin1(text.data());
}

} // namespace

UsbDriverChecks::UsbDriverChecks(Places places, QList<DriverFile> driverFiles, QString installerName,
                                 QString packageName)
    : m_places(std::move(places)), m_driverFiles(std::move(driverFiles)),
      m_installerName(std::move(installerName)), m_packageName(std::move(packageName)), m_runner(runAndWait),
      m_runningAsRoot(geteuid() == 0)
{}

UsbDriverChecks::~UsbDriverChecks()
{
    cleanUp();
}

bool UsbDriverChecks::CheckDriverState()
{
    m_state = readDriverState(m_places.sysfsRoot, m_places.systemRoot);
    return m_state.anyDriverInstalled();
}

bool UsbDriverChecks::FindAttachment()
{
    m_detectedPid = 0;
    const QString folder = m_places.tempFolder;
    // When the library does not load from the temp folder, it is extracted there and loaded once
    // more.
    if (!LoadCp210xLibrary(folder) && !(ExtractCp210xLibrary(folder) && LoadCp210xLibrary(folder)))
        return false;
    std::uint32_t count = 0;
    if (CP210x_GetNumDevices(&count) != CP210x_SUCCESS || count == 0)
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        bool ok = false;
        const QString path = productPath(i, &ok);
        // Any bridge whose path cannot be read or names no product ID makes the whole search fail.
        if (!ok || !path.toUpper().contains(QStringLiteral("PID_")))
            return false;
        // With several bridges, the product ID kept is the last one's.
        m_detectedPid = pidInPath(path);
    }
    return true;
}

bool UsbDriverChecks::AttachmentPidWrong()
{
    CheckDriverState();
    // True only when a bridge was found and its product ID is neither attachment ID; no bridge
    // gives false.
    return FindAttachment() && m_detectedPid != kPidAttachment1 && m_detectedPid != kPidAttachment2;
}

bool UsbDriverChecks::AttachmentDriverWrong()
{
    CheckDriverState();
    if (!FindAttachment() || (m_detectedPid != kPidAttachment1 && m_detectedPid != kPidAttachment2))
        return false;
    return m_state.forPid(m_detectedPid)->wrongService;
}

bool UsbDriverChecks::ReprogramAttachment(std::uint16_t &pid)
{
    if (pid == 0) {
        CheckDriverState();
        // With no product ID asked for, an installed driver picks one: EA61's gives
        // kPidAttachment1, else EA62's gives kPidAttachment2, else kPidAttachment1; the choice is
        // written back to the caller.
        pid = m_state.ea61.driverInstalled   ? kPidAttachment1
              : m_state.ea62.driverInstalled ? kPidAttachment2
                                             : kPidAttachment1;
    }
    if (!LoadCp210xLibrary(Cp210xLibraryFolder()))
        return false;
    std::uint32_t count = 0;
    // Several bridges, or none: which one to change is unknown, so none is changed.
    if (CP210x_GetNumDevices(&count) != CP210x_SUCCESS || count != 1)
        return true;
    bool ok = false;
    const QString path = productPath(0, &ok).toUpper();
    // An unreadable path also leaves the bridge unchanged and counts as success.
    if (!ok)
        return true;
    if (!path.contains(QStringLiteral("PID_EA60")) && !path.contains(QStringLiteral("PID_EA61")) &&
        !path.contains(QStringLiteral("PID_EA62")))
        return false;

    HANDLE handle = nullptr;
    if (CP210x_Open(0, &handle) != CP210x_SUCCESS)
        return false;
    static constexpr char kSerial[] = "0001";
    static constexpr char kProduct[] = "Dodozavirur X1 Multifunction Attachment";
    // The product ID, serial and product text are written in that order, and the first failure
    // skips the rest; the lengths leave out the terminating zero.
    const bool programmed = CP210x_SetPid(handle, pid) == CP210x_SUCCESS &&
                            CP210x_SetSerialNumber(handle, kSerial, sizeof kSerial - 1) == CP210x_SUCCESS &&
                            CP210x_SetProductString(handle, kProduct, sizeof kProduct - 1) == CP210x_SUCCESS;
    if (programmed)
        CP210x_Reset(handle);
    CP210x_Close(handle);
    return programmed;
}

bool UsbDriverChecks::CopyDriverFiles()
{
    if (m_filesCopied || m_places.driversFolder.isEmpty())
        return true;
    // Copying runs once per object, even when some files failed.
    m_filesCopied = true;
    QDir().mkpath(m_places.driversFolder);
    for (const DriverFile &file : m_driverFiles) {
        const QString target = m_places.driversFolder + file.name;
        QDir().mkpath(QFileInfo(target).absolutePath());
        // The old file is removed first because QFile::copy does not overwrite an existing file.
        QFile::remove(target);
        // A file that fails to copy is skipped and not recorded, so the method still returns true.
        if (!QFile::copy(file.source, target))
            continue;
        // Resources come out read-only; the installer must be runnable and everything removable.
        QFile::setPermissions(
            target, file.name == m_installerName
                        ? QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                              QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther
                        : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
        m_writtenFiles.append(target);
    }
    return true;
}

bool UsbDriverChecks::PrepareUsbLibrary()
{
    // A library that already loads needs no extraction; otherwise it is extracted into the temp
    // folder's X1_USB_Driver folder and loaded from there.
    if (LoadUsbLibrary(QString(), false))
        return true;
    const QString folder = m_places.tempFolder + QStringLiteral("X1_USB_Driver/");
    return ExtractUsbLibrary(folder) && LoadUsbLibrary(folder, true);
}

bool UsbDriverChecks::RunDriverInstaller(std::uint16_t pid, int x, int y)
{
    const QString folder = m_places.driversFolder;
    const std::optional<QStringList> arguments = installerArguments(pid, folder + m_packageName, x, y);
    // No arguments for this product ID means there is nothing to install, and the installer is not
    // run.
    if (!arguments)
        return false;
    const QString installer = m_installerProgram.isEmpty() ? folder + m_installerName : m_installerProgram;
    if (!QFileInfo(installer).isAbsolute())
        return false; // no drivers folder: never a program looked up by name
    // When not running as root, the command is wrapped for elevation.
    const InstallerCommand command = elevatedCommand(installer, *arguments, m_runningAsRoot);
    return m_runner(command.program, command.arguments, folder) == 0;
}

QString UsbDriverChecks::LongFolderName(const QString &folder)
{
    // The canonical path resolves links; a folder that does not exist gives an empty path and is
    // returned unchanged.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty())
        return folder;
    // The trailing slash is kept, so "/a/b/" stays a folder path that names can be appended to.
    return folder.endsWith(u'/') ? canonical + u'/' : canonical;
}

void UsbDriverChecks::cleanUp()
{
    UnloadUsbLibrary();
    UnloadCp210xLibrary();
    // Files are removed in reverse order of writing.
    for (auto file = m_writtenFiles.crbegin(); file != m_writtenFiles.crend(); ++file)
        QFile::remove(*file);
    const QDir folder(m_places.driversFolder);
    // Each rmdir removes only an empty folder, so a folder that still holds other files stays.
    for (const QString &sub : {QStringLiteral("x86"), QStringLiteral("x64")})
        folder.rmdir(sub);
    if (!m_places.driversFolder.isEmpty())
        QDir().rmdir(m_places.driversFolder);
}
