/*
 * Works out how wide a button, label or view column must be for its text in the font in use, and
 * never returns less than the width passed in. shownText strips mnemonic markers so that only
 * drawn characters are measured, and widestLine measures the longest line of a multi-line text.
 * buttonWidth asks the style how much of the designed width goes to frame, indicator and margins,
 * then adds that to the text width. labelWidth gets the same from the label's contents rect,
 * margin and indent. The widen overloads resize the control to those widths, and columnWidth takes
 * the larger of the cell hint and the shown header's hint.
 */
#include "TextFit.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOption>
#include <QTableView>

namespace TextFit {
namespace {

// A little air between a text and the edge of what holds it.
constexpr int kAir = 4;

// Splits at newlines and keeps the widest advance, so "OK\nCancel" measures as "Cancel"; an empty
// text is one empty line, width 0.
int widestLine(const QFontMetrics &metrics, const QString &text)
{
    int width = 0;
    for (const QString &line : text.split(u'\n'))
        width = std::max(width, metrics.horizontalAdvance(line));
    return width;
}

} // namespace

// Takes the text by value so it can be edited in place and handed back.
QString shownText(QString text)
{
    // "&&" shows one ampersand, a single one only underlines the next letter.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    // After the swap, every "&" left is a marker and is dropped, so "Save && E&xit" ends as "Save
    // & Exit".
    text.remove(u'&');
    // Turns the placeholder back into one literal ampersand; a caption that already held that
    // control character would also gain an ampersand there.
    return text.replace(u'\x01', u'&');
}

int buttonWidth(const QAbstractButton *button, int designedWidth)
{
    const QString text = shownText(button->text());
    // A button with no caption has nothing to measure, so it keeps its designed width.
    if (text.isEmpty())
        return designedWidth;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = text;
    // The option is laid out at the designed width, so the style's contents rect is the room left
    // for text at that width.
    option.rect = QRect(0, 0, designedWidth, button->height());
    QStyle::SubElement contents = QStyle::SE_PushButtonContents;
    // Check boxes and radio buttons keep their indicator in their own sub-element, and an
    // auto-default push button gets its flag, so the style measures the contents as it would draw
    // them.
    if (qobject_cast<const QCheckBox *>(button))
        contents = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton *>(button))
        contents = QStyle::SE_RadioButtonContents;
    else if (const auto *push = qobject_cast<const QPushButton *>(button); push && push->autoDefault())
        option.features |= QStyleOptionButton::AutoDefaultButton;
    // What the style keeps for frame, indicator and margins stays the same at any width.
    const int chrome = designedWidth - button->style()->subElementRect(contents, &option, button).width();
    // Example: text 80 px and chrome 12 px give 80 + 12 + 4 = 96 px.
    int need = widestLine(button->fontMetrics(), text) + chrome + kAir;
    // An icon sits beside the text, so its width and one more gap are added.
    if (!button->icon().isNull())
        need += button->iconSize().width() + kAir;
    // A caption that already fits leaves the designed width unchanged.
    return std::max(designedWidth, need);
}

int labelWidth(const QLabel *label, int designedWidth)
{
    // A wrapping label breaks its text to the width it has, and an empty one has nothing to fit,
    // so both keep the designed width.
    if (label->wordWrap() || label->text().isEmpty())
        return designedWidth;
    // The frame is what the contents rect leaves out of the full width. The margin counts on both
    // sides, and a negative indent counts as 0.
    const int chrome =
        label->width() - label->contentsRect().width() + 2 * label->margin() + std::max(label->indent(), 0);
    // Example: a widest line of 120 px with a 2 px frame and no margin or indent needs 122 px.
    return std::max(designedWidth, widestLine(label->fontMetrics(), label->text()) + chrome);
}

int widen(QAbstractButton *button)
{
    // Only the width changes; resize keeps the top-left corner and the height.
    button->resize(buttonWidth(button, button->width()), button->height());
    return button->width();
}

int widen(QLabel *label)
{
    label->resize(labelWidth(label, label->width()), label->height());
    return label->width();
}

int columnWidth(const QAbstractItemView *view, int column, int designedWidth)
{
    // The column gets at least the room the view's cells ask for.
    int width = std::max(designedWidth, view->sizeHintForColumn(column));
    // Only a table view has a horizontal header to ask, and a hidden header needs no room for its
    // captions.
    if (const auto *table = qobject_cast<const QTableView *>(view);
        table && !table->horizontalHeader()->isHidden())
        width = std::max(width, table->horizontalHeader()->sectionSizeHint(column));
    return width;
}

} // namespace TextFit
