#pragma once

#include "PO2Calibration.h"
#include "PO2CalibrationRows.h"

#include <QDialog>

class QPushButton;
class QRadioButton;
class QTableWidget;

// "PO2 Calibration records": every calibration stored for every device, newest first, filtered to
// the good, the failed or both.
class TFPO2CalView : public QDialog
{
    Q_OBJECT

public:
    explicit TFPO2CalView(QWidget *parent = nullptr);

    // Loads every record of every calibration file of the store.
    void PopulatePO2List();
    void showItems();
    PO2CalibrationRows::Filter filter() const;

    QTableWidget *ListView = nullptr;
    QRadioButton *RadioGood = nullptr;
    QRadioButton *RadioFailed = nullptr;
    QRadioButton *RadioBoth = nullptr;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    // Columns as drawn or wider for their texts; the window widens with the table.
    void fitToTexts();

    QList<PO2Calibration::Item> m_items;
    QPushButton *m_buttonClose = nullptr;
};
