#pragma once

#include "DiveSummaryRecord.h"

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

class SummaryRecords;

// The dive details table without widgets: the texts of each row from a summary record, the column
// comparisons, the totals and the exported text. The window and nrdlm-cli share it.
namespace DetailsTable {

inline constexpr int kColumnCount = 18;
enum Column {
    colSerial = 0,
    colNumber = 1,
    colDate = 2,
    colTime = 3,
    colDepth = 4,
    colDiveTime = 5,
    colModel = 6,
    colCons = 7,
    colCircuit = 8,
    colFO2 = 9,
    colFHe = 10,
    colFN2 = 11,
    colTTS = 12,
    colFirstStop = 13,
    colCNS = 14,
    colMb = 15,
    colTemp = 16,
    colDescription = 17
};

QStringList columnCaptions();
// Serial, temperature and description are left aligned, the others right aligned.
bool leftAligned(int column);

QString modelName(int decoModel);

// The figures as every listing of the table prints them. Times: "hh:nn:ss" of the time-of-day part
// of a day number or of a length in days, rounded to the millisecond and then cut to whole seconds.
QString clockText(double days);
// "0.#": one decimal when there is one.
QString oneOptionalDecimal(double value, const QLocale &locale);

struct Row
{
    DiveSummaryRecord record;
    QStringList texts; // one per column; texts[0] is the row caption
};

QStringList rowTexts(const DiveSummaryRecord &record, const QLocale &locale = QLocale::system());
// Every record of the summary cache in cache order.
QList<Row> cacheRows(const SummaryRecords &cache, const QLocale &locale = QLocale::system());
QList<Row> rowsOf(const QList<DiveSummaryRecord> &records, const QLocale &locale = QLocale::system());

// Negative, 0 or positive as a sorts before, with or after b in ascending order of the column.
// Serials that are hexadecimal numbers compare by value and come before any other serial; the others
// compare as text.
int compare(const DiveSummaryRecord &a, const DiveSummaryRecord &b, int column);
// ascending is the state of the direction flag after its flip; rows that compare equal keep their order.
void sortRows(QList<Row> &rows, int column, bool ascending);

struct Totals
{
    int dives = 0;
    qint64 minutes = 0; // each dive's length rounded to whole minutes first
};
Totals totals(const QList<DiveSummaryRecord> &records);
QString totalsText(const Totals &totals);

// The two forms of the saved table: comma delimited (the locale's list separator) or TAB delimited.
enum class ExportKind { Comma, Tab };
QChar separatorFor(ExportKind kind, const QLocale &locale = QLocale::system());
// Captions, then every row, each field followed by the separator; Windows-1252 with CR LF.
QByteArray exportText(const QList<Row> &rows, QChar separator);
// One field as the saved table holds it. A TAB delimited field has its tabs and line breaks turned into
// blanks; any other is quoted as a spreadsheet reads it (RFC 4180) when it holds the separator, a
// double quote or a line break, its double quotes doubled.
QString exportField(QString field, QChar separator);

} // namespace DetailsTable
