/*
 * Opens web and mail addresses through UrlOpener, and any other text only once isOwnFile has
 * resolved it to an existing file under one of the program's folders. Deletion moves files to the
 * trash.
 */
#include "Shell.h"

#include "Folders.h"
#include "UrlOpener.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {

bool isOwnFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile())
        return false;
    // Canonical paths resolve symbolic links and "..", so a path cannot leave a root through them.
    const QString canonical = info.canonicalFilePath();
    const Folders &f = Folders::current();
    // The installed program's documentation lies in share/doc beside its bin folder.
    const QString docFolder =
        f.programFolder.isEmpty() ? QString() : f.programFolder + QStringLiteral("../share/doc/nrdlm/");
    for (const QString &root :
         {f.programFolder, f.dataRoot, f.documentsRoot, f.downloadFolder, f.storeFolder, docFolder}) {
        if (root.isEmpty())
            continue;
        const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
        // The added '/' keeps a root such as /data from matching /database/x.
        if (!canonicalRoot.isEmpty() && canonical.startsWith(canonicalRoot + u'/'))
            return true;
    }
    return false;
}

} // namespace

bool ShellOpen(const QString &directory, const QString &file, const QString &parameters, ShowMode showMode)
{
    Q_UNUSED(parameters)
    Q_UNUSED(showMode)
    const QUrl url(file, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        // Web addresses need a host; a mailto address only has to parse under StrictMode.
        return url.isValid() && !url.host().isEmpty() && UrlOpener::open(url);
    }
    if (scheme == QLatin1String("mailto"))
        return url.isValid() && UrlOpener::open(url);

    const QString path =
        QDir::isAbsolutePath(file) || directory.isEmpty() ? file : QDir(directory).filePath(file);
    if (!isOwnFile(path))
        return false;
    // The file is opened by the canonical path that isOwnFile checked.
    return UrlOpener::open(QUrl::fromLocalFile(QFileInfo(path).canonicalFilePath()));
}

bool ShellFileOperation(FileOperation operation, const QStringList &paths, int flags)
{
    Q_UNUSED(flags)
    if (operation != FO_DELETE)
        return false;
    bool allMoved = true;
    for (const QString &path : paths) {
        // A failure does not stop the loop: every path is still tried.
        if (!QFile::moveToTrash(path))
            allMoved = false;
    }
    return allMoved;
}

bool IsVistaOrLater()
{
    return true;
}
