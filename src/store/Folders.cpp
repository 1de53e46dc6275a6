/*
 * Works out where the program keeps its files, creates those folders and holds one process-wide
 * copy of the result. setUp depends only on its Sources apart from creating folders. Each
 * non-empty base gets a "Nereon/" subfolder, and an empty base falls back to the program folder.
 * The store and logs folders fall back to the program folder when they cannot be created.
 * initialise copies a set into the function-local static that current returns by reference.
 */
#include "Folders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

QString withSlash(QString path)
{
    // An empty path stays empty rather than becoming "/".
    if (!path.isEmpty() && !path.endsWith(u'/'))
        path += u'/';
    return path;
}

bool ensureFolder(const QString &path)
{
    // An existing folder counts as success without calling mkpath; mkpath also creates missing
    // parent folders.
    return QFileInfo(path).isDir() || QDir().mkpath(path);
}

Folders &instance()
{
    static Folders folders;
    return folders;
}

} // namespace

Folders Folders::setUp(const Sources &sources)
{
    Folders f;
    f.programFolder = withSlash(sources.programFolder);

    const auto root = [&](const QString &base) {
        // Example: the base "/home/u/.local/share" gives "/home/u/.local/share/Nereon/".
        const QString path = base.isEmpty() ? f.programFolder : withSlash(base) + QStringLiteral("Nereon/");
        ensureFolder(path); // a failure shows later, in the fallbacks below
        return path;
    };
    f.dataRoot = root(sources.appDataBase);
    f.documentsRoot = root(sources.documentsBase);

    f.storeFolder = f.dataRoot + QStringLiteral("Divedata/");
    f.logsFolder = f.documentsRoot + QStringLiteral("DiveLogs/");
    f.exportFolder = f.documentsRoot;
    f.downloadFolder = f.documentsRoot;

    // The downloads folder is used only when the platform names one and it exists or can be made;
    // otherwise downloads go to the documents root.
    if (!sources.downloadsBase.isEmpty() && ensureFolder(sources.downloadsBase))
        f.downloadFolder = withSlash(sources.downloadsBase);

    // Fallback order: DiveLogs under the documents root, then DiveLogs under the program folder,
    // then the program folder itself.
    if (!ensureFolder(f.logsFolder)) {
        f.logsFolder = f.programFolder + QStringLiteral("DiveLogs/");
        if (!ensureFolder(f.logsFolder))
            f.logsFolder = f.programFolder;
    }
    if (!ensureFolder(f.storeFolder)) {
        f.storeFolder = f.programFolder + QStringLiteral("DiveData/");
        if (!ensureFolder(f.storeFolder))
            f.storeFolder = f.programFolder;
    }
    // The gas files follow whichever store folder was settled on, including a fallback.
    f.gasMixesFile = f.storeFolder + QStringLiteral("gasmixes.dat");
    f.gasSelectionFile = f.storeFolder + QStringLiteral("gasmixselect.dat");
    return f;
}

Folders::Sources Folders::platformSources()
{
    Sources s;
    s.programFolder = QCoreApplication::applicationDirPath();
    s.appDataBase = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    s.documentsBase = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    s.downloadsBase = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return s;
}

void Folders::initialise(const Folders &folders)
{
    // Assignment changes the values in place, so references obtained from current() stay valid and
    // see the new values.
    instance() = folders;
}

const Folders &Folders::current()
{
    return instance();
}
