#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// The X1's check list: up to 13 short items in one 528-byte flash page, which the next X1 transfer
// sends in place of downloading dives. The user's text is kept in CheckList.txt in the store.
namespace CheckListPage {

inline constexpr int kPageSize = 528;
inline constexpr int kMaxEntries = 13;
inline constexpr int kMaxChars = 19;
inline constexpr int kMaxWidth = 120; // pixels in Tahoma 12 pt
inline constexpr auto kFileName = "CheckList.txt";

// Characters the X1 cannot show become blanks.
QString cleanCharacters(const QString &line);
// Drops characters from the end until the line is at most kMaxWidth wide as measured.
QString fitWidth(const QString &line, const std::function<int(const QString &)> &width);

struct Page
{
    QByteArray bytes; // kPageSize bytes; empty when the lines do not fit
    int entries = 0;  // non-empty lines
    QString error;
};
// The page of cleaned lines: every non-empty line an entry, cut to kMaxChars. More than
// kMaxEntries non-empty lines do not fit and give no page. No lines give the erasing page.
Page build(const QStringList &lines);

QString filePath(); // in the store folder
// Missing file: no lines. A file that is there but cannot be read: false with the reason.
bool load(QStringList &lines, QString *error = nullptr);
bool save(const QStringList &lines, QString *error = nullptr);

} // namespace CheckListPage
