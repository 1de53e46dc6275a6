/*
 * Points HOME and the XDG variables into a temporary folder, builds Folders from sources under it,
 * and switches on the closed server defaults. The destructor puts back the three saved variables,
 * resets Folders to a default-constructed value and switches the closed defaults off again.
 */
#include "TestHome.h"

#include "ServerSettings.h"

#include <QDir>
#include <QStandardPaths>

TestHome::TestHome()
    : m_oldHome(qgetenv("HOME")), m_oldConfig(qgetenv("XDG_CONFIG_HOME")), m_oldData(qgetenv("XDG_DATA_HOME"))
{
    const QByteArray home = m_dir.path().toUtf8();
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_DOCUMENTS_DIR", home + "/Documents");
    qputenv("XDG_DOWNLOAD_DIR", home + "/Downloads");
    // The program folder is created because sources.programFolder below points to it.
    QDir(m_dir.path()).mkpath(QStringLiteral("program"));
    Folders::Sources sources;
    sources.programFolder = m_dir.path() + QStringLiteral("/program");
    sources.appDataBase = m_dir.path() + QStringLiteral("/.local/share");
    sources.documentsBase = m_dir.path() + QStringLiteral("/Documents");
    sources.downloadsBase = m_dir.path() + QStringLiteral("/Downloads");
    // setUp derives the folders from the sources, and initialise makes them the process-wide
    // values that folders() returns.
    Folders::initialise(Folders::setUp(sources));
    ServerSettings::setClosedDefaultsForTesting(true);
}

TestHome::~TestHome()
{
    qputenv("HOME", m_oldHome);
    qputenv("XDG_CONFIG_HOME", m_oldConfig);
    qputenv("XDG_DATA_HOME", m_oldData);
    // The destructor body runs before the members are destroyed, so Folders is reset before the
    // temporary folder is removed.
    Folders::initialise(Folders());
    ServerSettings::setClosedDefaultsForTesting(false);
}
