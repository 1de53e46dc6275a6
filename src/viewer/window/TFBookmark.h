#pragma once

#include <QDialog>

class QLineEdit;
class QRadioButton;

// "Add bookmark": the time, text and flag corner of a new bookmark. The dive window's graph shows
// the marker while the dialog is open and follows its time.
class TFBookmark : public QDialog
{
    Q_OBJECT
public:
    explicit TFBookmark(QWidget *parent = nullptr);

    int NewMarkSecs = 0;
    int Location = 0;
    int SmallInc = 1;
    QWidget *PaintBox = nullptr;

    void setSeconds(int seconds);
    // A step of the minute (60 s) or the sample up-down.
    void UpDownChangingEx(bool minutes, bool up);
    QString text() const;
    QLineEdit *timeEdit() const { return m_editTime; }
    QLineEdit *textEdit() const { return m_editText; }
    QRadioButton *locationButton(int tag) const { return m_corners[tag]; }

Q_SIGNALS:
    void timeChanged(int seconds);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLineEdit *m_editTime;
    QLineEdit *m_editText;
    QRadioButton *m_corners[4];
};
