#pragma once

#include "DiveTypes.h"

#include <QDialog>

#include <vector>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QRadioButton;

// "Consumption rate": the personal tank list offered in every dive's gas panel. Each change is
// written to gasmixes.dat at once.
class TFSetSAC : public QDialog
{
    Q_OBJECT
public:
    explicit TFSetSAC(QWidget *parent = nullptr);

    std::vector<TTankSize> GasMixesData;
    // Adds the tank the edits describe; false (with the message shown) when an edit is not a number.
    bool ButtonAddClick();
    void ButtonDeleteClick();
    QLineEdit *editTank() const { return m_editTank; }
    QLineEdit *editFill() const { return m_editFill; }
    QCheckBox *checkDouble() const { return m_double; }
    QListWidget *listBox() const { return m_list; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void fillList();
    void writeList();
    void message(const QString &text);

    bool m_readFailed = false;
    QListWidget *m_list;
    QLineEdit *m_editTank;
    QLineEdit *m_editFill;
    QCheckBox *m_double;
    QRadioButton *m_sizeCuFt;
    QRadioButton *m_sizeLiter;
    QRadioButton *m_fillPsi;
    QRadioButton *m_fillBar;
    QRadioButton *m_sacCuFt;
    QRadioButton *m_sacLiter;
};
