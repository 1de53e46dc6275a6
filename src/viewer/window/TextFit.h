#pragma once

#include <QString>

class QAbstractButton;
class QAbstractItemView;
class QLabel;

// The windows were drawn for one platform font; with the font the platform actually uses a text may
// need more room. These give a control the width its text needs in its own font, and never less
// than the width it was drawn with.
namespace TextFit {

// A button's caption as shown: without the "&" that marks its mnemonic.
QString shownText(QString text);

int buttonWidth(const QAbstractButton *button, int designedWidth);
int labelWidth(const QLabel *label, int designedWidth);
// Widens the control to its text, its left edge staying; the new width.
int widen(QAbstractButton *button);
int widen(QLabel *label);
// Wide enough for every cell of the column and for its caption when the header shows.
int columnWidth(const QAbstractItemView *view, int column, int designedWidth);

} // namespace TextFit
