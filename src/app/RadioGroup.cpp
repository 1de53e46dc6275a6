/*
 * Radio buttons laid out in a grid inside a group box and kept exclusive by a QButtonGroup. Each
 * button's id is its item index, so the chosen index is read and set as an id.
 */
#include "RadioGroup.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QRadioButton>

RadioGroup::RadioGroup(const QString &caption, const QStringList &items, int columns, QWidget *parent)
    : QGroupBox(caption, parent), m_buttons(new QButtonGroup(this))
{
    auto *layout = new QGridLayout(this);
    for (int i = 0; i < items.size(); ++i) {
        auto *button = new QRadioButton(items.at(i));
        m_buttons->addButton(button, i);
        // Items fill rows first: with 3 columns, item 4 goes to row 1, column 1.
        layout->addWidget(button, i / columns, i % columns);
    }
    connect(m_buttons, &QButtonGroup::idClicked, this, &RadioGroup::clicked);
}

int RadioGroup::count() const
{
    return static_cast<int>(m_buttons->buttons().size());
}

int RadioGroup::itemIndex() const
{
    // This is -1 while no button is checked.
    return m_buttons->checkedId();
}

void RadioGroup::setItemIndex(int index)
{
    // An index with no button is ignored. setChecked does not emit idClicked, so clicked stays
    // silent.
    if (QAbstractButton *button = m_buttons->button(index))
        button->setChecked(true);
}
