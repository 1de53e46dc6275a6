#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The "DAN upload" tab: the diver's details for DAN's Project Dive Exploration, shown read-only since
// the project has ended, and the way to the upload history.
class DanTab : public QWidget
{
    Q_OBJECT

public:
    // mainWindow: the history window opens relative to it.
    explicit DanTab(QWidget *mainWindow);

    // Fills the details from PDE_data.ini.
    void LoadPDEData();
    void ButtonPDEHistClick();

    bool PDEDataLoading = false;
    QLabel *labelPDEMissing() const { return m_labelPDEMissing; }

private:
    void fillDateLists();
    void UpdateMissingLabel();
    void Label10Click();
    QLineEdit *addEdit(const char *objectName);

    QWidget *m_mainWindow;
    QCheckBox *m_checkParticipate = nullptr;
    QWidget *m_details = nullptr;
    QLineEdit *m_editSurName = nullptr;
    QLineEdit *m_editFirstName = nullptr;
    QLineEdit *m_editSuffix = nullptr;
    QComboBox *m_comboBoxTitle = nullptr;
    QComboBox *m_comboBoxYear = nullptr;
    QComboBox *m_comboBoxMonth = nullptr;
    QComboBox *m_comboBoxDay = nullptr;
    QRadioButton *m_radioButtonFemale = nullptr;
    QRadioButton *m_radioButtonMale = nullptr;
    QLineEdit *m_editIDD = nullptr;
    QLineEdit *m_editAreaCode = nullptr;
    QLineEdit *m_editPhone = nullptr;
    QLineEdit *m_editExt = nullptr;
    QLineEdit *m_editEmail = nullptr;
    QLineEdit *m_editPDEnum = nullptr;
    QLineEdit *m_editDANnum = nullptr;
    QPushButton *m_buttonPDESave = nullptr;
    QLabel *m_labelPDEMissing = nullptr;
};
