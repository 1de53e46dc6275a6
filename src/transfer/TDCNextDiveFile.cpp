#include "TDCNextDiveFile.h"

#include "DiveFileName.h"
#include "StoreFiles.h"

#include <QRegularExpression>

#include <set>

int TDC_NextDiveFile(const QString &serial, const QString &storeFolder)
{
    QString digits = serial;
    digits.remove(digits.indexOf(u'-'), 1);
    // One listing of the store stands in for one file lookup per dive number.
    const QRegularExpression pattern(QStringLiteral("^") + QRegularExpression::escape(digits) +
                                     QStringLiteral("_([0-9]+)_"));
    std::set<QString> present;
    for (const QString &name : StoreFiles::diveNames(storeFolder)) {
        const QRegularExpressionMatch match = pattern.match(name);
        if (match.hasMatch())
            present.insert(match.captured(1));
    }
    int result = 1;
    for (int a = 1;; ++a) {
        if (present.count(QString::number(a).rightJustified(3, u'0')))
            result = a + 1;
        else if (a >= result + 20)
            break;
    }
    return result;
}
