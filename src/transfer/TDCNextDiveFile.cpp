#include "TDCNextDiveFile.h"

#include "DiveFileName.h"
#include "SavedDive.h"
#include "StoreFiles.h"

#include <QRegularExpression>

#include <map>

int TDC_NextDiveFile(const QString &serial, const QString &storeFolder)
{
    QString digits = serial;
    digits.remove(digits.indexOf(u'-'), 1);
    // One listing of the store stands in for one file lookup per dive number.
    const QRegularExpression pattern(QStringLiteral("^") + QRegularExpression::escape(digits) +
                                     QStringLiteral("_([0-9]+)_"));
    std::map<QString, QString> present; // dive number as named -> file name
    for (const QString &name : StoreFiles::diveNames(storeFolder)) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (match.hasMatch())
            present.emplace(match.captured(1), name);
    }
    for (;;) {
        int result = 1;
        for (int a = 1;; ++a) {
            if (present.count(QString::number(a).rightJustified(3, u'0')))
                result = a + 1;
            else if (a >= result + 20)
                break;
        }
        if (result == 1)
            return result;
        // A cut save can leave an empty or unloadable file as the last one: no saved dive, so it is
        // fetched again (and replaced) rather than skipped for good.
        const auto last = present.find(QString::number(result - 1).rightJustified(3, u'0'));
        if (SavedDive::isSavedDive(storeFolder + last->second + QLatin1String(kDiveFileExtension)))
            return result;
        present.erase(last);
    }
}
