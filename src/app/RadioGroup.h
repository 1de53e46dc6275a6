#pragma once

#include <QGroupBox>

class QButtonGroup;

// A framed set of exclusive choices laid out in columns; the chosen item is an index.
class RadioGroup : public QGroupBox
{
    Q_OBJECT

public:
    RadioGroup(const QString &caption, const QStringList &items, int columns, QWidget *parent = nullptr);

    int count() const;
    int itemIndex() const;
    void setItemIndex(int index);

Q_SIGNALS:
    // Only for the user's choices, not for setItemIndex.
    void clicked(int index);

private:
    QButtonGroup *m_buttons = nullptr;
};
