#pragma once

#include <QByteArray>
#include <QDialog>

class QPlainTextEdit;
class QPushButton;

// "Check List": the user's check list items, kept in CheckList.txt, made into the page the next X1
// transfer sends.
class TFCheckList : public QDialog
{
    Q_OBJECT

public:
    explicit TFCheckList(QWidget *parent = nullptr);

    QPlainTextEdit *Memo = nullptr;
    QPushButton *ButtonUpload = nullptr;
    QPushButton *ButtonCancel = nullptr;
    QString Filename;
    QByteArray FlashPageCheckList;

    // Loads the list; false (with the reason shown) when the file is there but cannot be read.
    bool FormShow();
    void ButtonUploadClick();

private:
    bool m_readFailed = false;
};
