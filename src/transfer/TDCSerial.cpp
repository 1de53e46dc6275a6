/*
 * Reshapes typed text into the four digits, hyphen, four digits serial form and checks typed or
 * received serials against that form. fromInput only reshapes, so its result still has to pass
 * validInput before use.
 */
#include "TDCSerial.h"

namespace TDCSerial {
namespace {

bool digits(QStringView text)
{
    for (QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return !text.isEmpty();
}

} // namespace

QString fromInput(const QString &typed)
{
    QString text = typed.trimmed();
    // Example: "18030022" has '0' at index 4, so it becomes "1803-0022". Text of five characters
    // or fewer, such as "18030", is left as typed.
    if (text.size() > 5 && text.at(4) != u'-')
        text.insert(4, u'-');
    return text.left(9);
}

bool validInput(const QString &serial)
{
    if (serial.size() != 9 || serial.at(4) != u'-')
        return false;
    const QStringView left = QStringView(serial).first(4);
    const QStringView right = QStringView(serial).sliced(5);
    // toInt on each group rejects "0000" on either side, which the digit check alone would let
    // through.
    return digits(left) && digits(right) && left.toInt() > 0 && right.toInt() > 0;
}

bool isSerial(QByteArrayView text)
{
    if (text.size() != 9)
        return false;
    for (qsizetype i = 0; i < 9; ++i) {
        const char c = text[i];
        if (i == 4 ? c != '-' : (c < '0' || c > '9'))
            return false;
    }
    return true;
}

} // namespace TDCSerial
