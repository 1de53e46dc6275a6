/*
 * Decides which stored dive a path from the command line leads to. OutsideDiveFile::check places
 * the file against the store. A file already stored, or an identical copy of a stored one, is
 * viewed straight away. An unreadable file, or a different dive under the same name, ends with a
 * box. Only a file not yet stored reaches the copy question, and it is copied to the stored path
 * the check worked out.
 */
#include "CommandLineDive.h"

#include "DiveFileName.h"
#include "MessageBox.h"
#include "OutsideDiveFile.h"

#include <QFileInfo>

namespace CommandLineDive {

QString storedDive(QWidget *parent, const QString &path, const QString &storeFolder)
{
    using OutsideDiveFile::Standing;
    const OutsideDiveFile::Check check = OutsideDiveFile::check(path, storeFolder);
    QString name = QFileInfo(path).fileName();
    // The same extension-free name serves as the returned dive and as the name shown in the clash
    // warning.
    name.remove(QLatin1String(kDiveFileExtension));
    switch (check.standing) {
    case Standing::InStore:
    case Standing::SameStored:
        return name;
    case Standing::NotADiveFile:
        MessageBox::show(
            parent, QMessageBox::Critical,
            QStringLiteral("Cannot open the dive file|\"%1\" is not a dive file this program can "
                           "read.\n\n%2")
                .arg(path, check.error));
        // Empty text after a box tells the caller that nothing is to be viewed.
        return {};
    case Standing::OtherStored:
        MessageBox::show(parent, QMessageBox::Warning,
                         QStringLiteral("Dive file not copied|The dive store already holds a different dive "
                                        "named \"%1\". It stays as it is, and \"%2\" was not copied.\n\n"
                                        "To keep both, rename the file and open it again.")
                             .arg(name, path));
        // The stored dive is never overwritten: the outside file is left uncopied.
        return {};
    case Standing::NotStored:
        break;
    }
    // Only NotStored reaches this point. Any answer but Yes, including closing the box, gives
    // empty text without copying.
    const QMessageBox::StandardButton answer = MessageBox::show(
        parent, QMessageBox::Question,
        QStringLiteral("Copy the dive into the store|The dive file \"%1\" is not in the dive store.\n\n"
                       "Copy it into the dive store and view it?")
            .arg(path),
        QMessageBox::Yes | QMessageBox::No);
    if (answer != QMessageBox::Yes)
        return {};
    QString error;
    // The name is returned only after a successful copy, so the caller never views a dive that is
    // missing from the store.
    if (!OutsideDiveFile::copyIntoStore(path, check.storedPath, &error)) {
        MessageBox::show(parent, QMessageBox::Critical,
                         QStringLiteral("File error|\"%1\" could not be copied into the dive store.\n\n%2")
                             .arg(path, error));
        return {};
    }
    return name;
}

} // namespace CommandLineDive
