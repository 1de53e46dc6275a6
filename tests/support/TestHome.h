#pragma once

#include "Folders.h"

#include <QTemporaryDir>

// A private home for one test: HOME and the XDG folders point into a temporary folder, and the
// process-wide folder values are set up inside it. The built-in server addresses lead to a closed
// port on this machine meanwhile, so that no test reaches a real server. Everything goes away with
// the object.
class TestHome
{
public:
    TestHome();
    ~TestHome();

    QString path() const { return m_dir.path(); }
    const Folders &folders() const { return Folders::current(); }
    QString storeFile(const QString &name) const { return folders().storeFolder + name; }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
    QByteArray m_oldConfig;
    QByteArray m_oldData;
};
