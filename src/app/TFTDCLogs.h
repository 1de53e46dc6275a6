#pragma once

#include <QDialog>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

// "TDC-3 Logs": the TDC-3 units whose logs are fetched from the cloud server. Units added here are
// registered by the next session; "Delete All" forgets the stored units and token at once.
class TFTDCLogs : public QDialog
{
    Q_OBJECT
public:
    explicit TFTDCLogs(QWidget *parent = nullptr);

    // Filled in this showing; read after the dialog has closed.
    bool NewTokenNeeded = false;
    QStringList usernames;
    QStringList units;

    QListWidget *ListBoxSN = nullptr;
    QPushButton *ButtonAdd = nullptr;
    QPushButton *ButtonDelete = nullptr;
    QPushButton *ButtonOK = nullptr;
    QPushButton *ButtonCancel = nullptr;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormShow();
    void ButtonAddClick();
    void ButtonDeleteClick();
    void setButtonStates();

    QLabel *Label1 = nullptr;
};
