/*
 * Keeps a bound flag and the last extraction folder behind one mutex; extraction creates the
 * folder first and records it only when that succeeds.
 */
#include "SiCP210x.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex s_mutex;
bool s_bound = false;
QString s_extractedFolder;
} // namespace

bool LoadCp210xLibrary(const QString &folder)
{
    Q_UNUSED(folder)
    QMutexLocker lock(&s_mutex);
    s_bound = true;
    return s_bound;
}

bool ExtractCp210xLibrary(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    QMutexLocker lock(&s_mutex);
    s_extractedFolder = folder;
    return true;
}

void UnloadCp210xLibrary()
{
    QMutexLocker lock(&s_mutex);
    s_bound = false;
}

QString Cp210xLibraryFolder()
{
    QMutexLocker lock(&s_mutex);
    return s_extractedFolder;
}
