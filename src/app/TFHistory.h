#pragma once

#include <QDialog>

class QAction;
class QMenu;
class QPushButton;
class QTreeWidget;

// "PDE dive upload history": every dive registered with DAN PDE, its state and the day it was sent.
// The pop-up menu excludes a dive from submission or includes it again.
class TFHistory : public QDialog
{
    Q_OBJECT

public:
    explicit TFHistory(QWidget *parent = nullptr);

    bool ClickOnSurvey = false;
    bool ClickOnSubmit = false;

    QTreeWidget *listView() const { return m_listView; }
    // Prepares the pop-up for the row at a point of the list; false when no row is there.
    bool preparePopup(const QPoint &listPosition);
    QAction *doNotSubmitItem() const { return m_menuDoNotSubmit; }
    // Refreshes the list from the state file.
    void refreshList();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void PopupPDEHistoryPopup(const QPoint &position);
    void DoNotSubmitClick();
    void Label10Click();

    QTreeWidget *m_listView = nullptr;
    QPushButton *m_buttonSurvey = nullptr;
    QPushButton *m_buttonSubmit = nullptr;
    QPushButton *m_buttonCancel = nullptr;
    QMenu *m_popup = nullptr;
    QAction *m_menuDoNotSubmit = nullptr;
    QString m_popupKey; // the dive the pop-up was opened on
};
