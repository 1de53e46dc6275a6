// libFuzzer target for restoring a backup archive: the input is the archive. The store lives in a
// private folder; after each run nothing may exist outside the store but what was there before, the
// store may hold no folder, and every file restored is named like a store file.
#include "Bookmarks.h"
#include "Folders.h"
#include "StoreRestore.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

namespace {

struct Sandbox
{
    QTemporaryDir root;
    QString archive;
    QSet<QString> outsideStore; // every path outside the store at the start

    Sandbox()
    {
        Folders::Sources sources;
        sources.programFolder = root.path() + QStringLiteral("/program/");
        sources.appDataBase = root.path() + QStringLiteral("/data/");
        sources.documentsBase = root.path() + QStringLiteral("/documents/");
        sources.downloadsBase = root.path() + QStringLiteral("/downloads/");
        QDir().mkpath(sources.programFolder);
        Folders::initialise(Folders::setUp(sources));
        archive = root.path() + QStringLiteral("/input.zip");
        QFile(archive).open(QIODevice::WriteOnly);
        outsideStore = paths();
    }

    QSet<QString> paths() const
    {
        QSet<QString> found;
        QDirIterator it(root.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        const QString store = QDir::cleanPath(Folders::current().storeFolder);
        while (it.hasNext()) {
            const QString path = QDir::cleanPath(it.next());
            if (!path.startsWith(store + u'/'))
                found.insert(path);
        }
        return found;
    }

    void clearStore() const
    {
        QDir store(Folders::current().storeFolder);
        for (const QString &name : store.entryList(QDir::Files | QDir::Hidden | QDir::System))
            store.remove(name);
        ReloadBookmarks();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static Sandbox sandbox;
    sandbox.clearStore();
    {
        QFile file(sandbox.archive);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            __builtin_trap();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    const StoreRestore::Result result = StoreRestore::Restore(sandbox.archive);

    bool sound = sandbox.paths() == sandbox.outsideStore;
    const QDir store(Folders::current().storeFolder);
    sound = sound && store.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty();
    for (const QString &name : result.restored)
        sound = sound && StoreRestore::refusalReason(name, false).isEmpty() && store.exists(name);
    if (!result.ok)
        sound = sound && result.restored.isEmpty() && !result.error.isEmpty();
    if (!sound)
        __builtin_trap();
    return 0;
}
