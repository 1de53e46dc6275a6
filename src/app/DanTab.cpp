/*
 * Builds the DAN tab: the diver's name, birth date, sex, phone, e-mail and numbers in one group
 * box, with a participation box that is never enabled here. Every line edit made through addEdit,
 * and each date list, runs UpdateMissingLabel on change, which shows a red label while a required
 * field is missing. PDEDataLoading suppresses that check while the constructor builds the fields
 * and while LoadPDEData fills them from PdeDetails::read. Each of the two clears the flag at its
 * end and runs the check once. The history button opens a modal TFHistory placed against the main
 * window, and the link opens the PDE homepage.
 */
#include "DanTab.h"

#include "LinkLabel.h"
#include "PdeData.h"
#include "PdeDetails.h"
#include "ScreenPlace.h"
#include "Shell.h"
#include "TFHistory.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Order matters: LoadPDEData selects a stored title by its index here, and a title not in the list
// gives -1, which means no selection.
const QStringList kTitles = {QStringLiteral("Mr"), QStringLiteral("Mrs"), QStringLiteral("Ms"),
                             QStringLiteral("Dr"), QStringLiteral("Sir")};

// The label has no parent until a layout adopts it.
QLabel *caption(const char *text)
{
    return new QLabel(QLatin1String(text));
}

} // namespace

// mainWindow is kept only to place the history window; it is not made this widget's parent.
DanTab::DanTab(QWidget *mainWindow) : m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("TabSheetDAN"));
    // The rule of the missing-details label waits until every field exists.
    PDEDataLoading = true;
    auto *notice = new QLabel(QStringLiteral(
        "The DAN Project Dive Exploration has now finished, and should publish its results soon.  DAN is "
        "working on a new, more comprehensive reporting system to be introduced later."));
    notice->setWordWrap(true);
    m_checkParticipate = new QCheckBox(QStringLiteral("Participate in PDE"));
    m_checkParticipate->setObjectName(QStringLiteral("CheckBoxPDE"));
    m_checkParticipate->setEnabled(false);

    auto *group = new QGroupBox;
    m_details = group;
    auto *grid = new QGridLayout(group);
    grid->setVerticalSpacing(3);
    m_editSurName = addEdit("EditSurName");
    m_editFirstName = addEdit("EditFirstName");
    m_editSuffix = addEdit("EditSuffix");
    m_editSuffix->setMaximumWidth(50);
    m_comboBoxTitle = new QComboBox;
    m_comboBoxTitle->setObjectName(QStringLiteral("ComboBoxTitle"));
    m_comboBoxTitle->addItems(kTitles);
    auto *names = new QHBoxLayout;
    names->addWidget(m_comboBoxTitle);
    names->addWidget(m_editFirstName, 2);
    names->addWidget(m_editSurName, 3);
    names->addWidget(m_editSuffix);
    grid->addWidget(caption("Name"), 0, 0);
    grid->addLayout(names, 0, 1);

    // The three date lists must exist before fillDateLists, which fills and connects them.
    m_comboBoxDay = new QComboBox;
    m_comboBoxDay->setObjectName(QStringLiteral("ComboBoxDay"));
    m_comboBoxMonth = new QComboBox;
    m_comboBoxMonth->setObjectName(QStringLiteral("ComboBoxMonth"));
    m_comboBoxYear = new QComboBox;
    m_comboBoxYear->setObjectName(QStringLiteral("ComboBoxYear"));
    // fillDateLists also clears the title list's selection, so the title combo must already be
    // created.
    fillDateLists();
    m_radioButtonFemale = new QRadioButton(QStringLiteral("F"));
    m_radioButtonFemale->setObjectName(QStringLiteral("RadioButtonFemale"));
    m_radioButtonMale = new QRadioButton(QStringLiteral("M"));
    m_radioButtonMale->setObjectName(QStringLiteral("RadioButtonMale"));
    auto *birth = new QHBoxLayout;
    birth->addWidget(m_comboBoxDay);
    birth->addWidget(m_comboBoxMonth);
    birth->addWidget(m_comboBoxYear);
    birth->addStretch();
    birth->addWidget(m_radioButtonFemale);
    birth->addWidget(m_radioButtonMale);
    grid->addWidget(caption("Date of birth"), 1, 0);
    grid->addLayout(birth, 1, 1);

    m_editIDD = addEdit("EditIDD");
    m_editIDD->setMaximumWidth(40);
    m_editAreaCode = addEdit("EditAreaCode");
    m_editAreaCode->setMaximumWidth(50);
    m_editPhone = addEdit("EditPhone");
    m_editExt = addEdit("EditExt");
    m_editExt->setMaximumWidth(50);
    // These defaults are meant to be replaced. UpdateMissingLabel rejects "000" and "000-0000",
    // while the country code "1" passes because only its emptiness is checked.
    m_editIDD->setText(QStringLiteral("1"));
    m_editAreaCode->setText(QStringLiteral("000"));
    m_editPhone->setText(QStringLiteral("000-0000"));
    auto *phone = new QHBoxLayout;
    phone->addWidget(m_editIDD);
    phone->addWidget(m_editAreaCode);
    phone->addWidget(m_editPhone, 1);
    phone->addWidget(caption("Ext"));
    phone->addWidget(m_editExt);
    grid->addWidget(caption("Phone"), 2, 0);
    grid->addLayout(phone, 2, 1);

    m_editEmail = addEdit("EditEmail");
    grid->addWidget(caption("E-mail"), 3, 0);
    grid->addWidget(m_editEmail, 3, 1);

    m_editPDEnum = addEdit("EditPDEnum");
    m_editDANnum = addEdit("EditDANnum");
    auto *numbers = new QHBoxLayout;
    numbers->addWidget(m_editPDEnum);
    numbers->addWidget(caption("(if known)"));
    numbers->addSpacing(10);
    numbers->addWidget(caption("DAN member number"));
    numbers->addWidget(m_editDANnum);
    numbers->addWidget(caption("(if member)"));
    grid->addWidget(caption("PDE number"), 4, 0);
    grid->addLayout(numbers, 4, 1);

    m_labelPDEMissing = new QLabel(QStringLiteral("Some details missing from above"));
    m_labelPDEMissing->setObjectName(QStringLiteral("LabelPDEMissing"));
    m_labelPDEMissing->setStyleSheet(QStringLiteral("color: red"));
    m_buttonPDESave = new QPushButton(QStringLiteral("Save settings"));
    m_buttonPDESave->setObjectName(QStringLiteral("ButtonPDESave"));
    m_buttonPDESave->setEnabled(false);
    auto *saveRow = new QHBoxLayout;
    saveRow->addWidget(m_labelPDEMissing);
    saveRow->addStretch();
    saveRow->addWidget(m_buttonPDESave);
    // The save row spans both grid columns.
    grid->addLayout(saveRow, 5, 0, 1, 2);

    auto *history = new QPushButton(QStringLiteral("Upload history"));
    history->setObjectName(QStringLiteral("ButtonPDEHist"));
    connect(history, &QPushButton::clicked, this, &DanTab::ButtonPDEHistClick);
    auto *link = new LinkLabel(QStringLiteral("DAN project website"));
    link->setObjectName(QStringLiteral("Label10"));
    connect(link, &LinkLabel::clicked, this, &DanTab::Label10Click);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(history);
    bottom->addStretch();
    bottom->addWidget(link);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(notice);
    layout->addWidget(m_checkParticipate);
    layout->addWidget(group);
    layout->addStretch();
    layout->addLayout(bottom);
    // With the defaults in place, the check that follows finds the area code at "000" and the date
    // lists unset, so the label starts out visible.
    PDEDataLoading = false;
    UpdateMissingLabel();
}

// The edit is unparented until it is placed in a layout. Its textChanged reruns the check even for
// optional fields such as the suffix, the extension and the numbers, which the check ignores.
QLineEdit *DanTab::addEdit(const char *objectName)
{
    auto *edit = new QLineEdit;
    edit->setObjectName(QLatin1String(objectName));
    connect(edit, &QLineEdit::textChanged, this, &DanTab::UpdateMissingLabel);
    return edit;
}

// Days run from 1 to 31 for every month. Months are in the locale's short names with index = month
// - 1. Years run from this year down to 100 years back (101 entries), so in year Y index 0 is Y
// and the last index is Y - 100.
void DanTab::fillDateLists()
{
    for (int day = 1; day <= 31; ++day)
        m_comboBoxDay->addItem(QString::number(day));
    const QLocale locale;
    for (int month = 1; month <= 12; ++month)
        m_comboBoxMonth->addItem(locale.monthName(month, QLocale::ShortFormat));
    const int year = QDate::currentDate().year();
    for (int y = year; y >= year - 100; --y)
        m_comboBoxYear->addItem(QString::number(y));
    for (QComboBox *list : {m_comboBoxDay, m_comboBoxMonth, m_comboBoxYear}) {
        // Adding items to an empty combo selects its first one, so the lists are reset to -1. This
        // happens before connecting, so the reset does not run the check.
        list->setCurrentIndex(-1);
        connect(list, &QComboBox::currentIndexChanged, this, &DanTab::UpdateMissingLabel);
    }
    m_comboBoxTitle->setCurrentIndex(-1);
}

void DanTab::LoadPDEData()
{
    m_buttonPDESave->setEnabled(false);
    // Without the flag, each setText below would rerun the check against half-filled fields.
    PDEDataLoading = true;
    const PdeDetails details = PdeDetails::read();
    m_editSurName->setText(details.surname);
    m_editFirstName->setText(details.firstName);
    m_editSuffix->setText(details.suffix);
    m_comboBoxTitle->setCurrentIndex(int(kTitles.indexOf(details.title)));
    // The birth date is applied only when a year is stored. Otherwise the lists keep what they
    // showed. A year outside the 101-year list gives -1 through findText, and a month or day out
    // of range gives -1 directly.
    if (details.dobYear > 0) {
        m_comboBoxYear->setCurrentIndex(m_comboBoxYear->findText(QString::number(details.dobYear)));
        m_comboBoxMonth->setCurrentIndex(
            details.dobMonth >= 1 && details.dobMonth <= 12 ? details.dobMonth - 1 : -1);
        m_comboBoxDay->setCurrentIndex(details.dobDay >= 1 && details.dobDay <= 31 ? details.dobDay - 1 : -1);
    }
    // A stored "1" checks the female button and "2" the male button.
    m_radioButtonFemale->setChecked(details.morf == QLatin1String("1"));
    m_radioButtonMale->setChecked(details.morf == QLatin1String("2"));
    // Without a stored phone, the edits keep their current text, the defaults on a first load.
    if (details.phoneGiven) {
        m_editIDD->setText(details.countryCode);
        m_editAreaCode->setText(details.areaCode);
        m_editPhone->setText(details.number);
        m_editExt->setText(details.extension);
    }
    m_editEmail->setText(details.email);
    m_editPDEnum->setText(details.pdeNumber);
    m_editDANnum->setText(details.danNumber);
    // Participation has ended: the box is never checked, so the details stay read-only.
    m_details->setEnabled(m_checkParticipate->isChecked());
    m_buttonPDESave->setEnabled(false);
    PDEDataLoading = false;
    UpdateMissingLabel();
}

// Required: first name, surname, country code, an area code other than empty or "000", a number
// other than empty or "000-0000", e-mail, all three date lists chosen, and one sex checked. Title,
// suffix, extension and both numbers are optional.
void DanTab::UpdateMissingLabel()
{
    if (PDEDataLoading)
        return;
    const bool complete =
        !m_editFirstName->text().isEmpty() && !m_editSurName->text().isEmpty() &&
        !m_editIDD->text().isEmpty() && !m_editAreaCode->text().isEmpty() && !m_editPhone->text().isEmpty() &&
        !m_editEmail->text().isEmpty() && m_editAreaCode->text() != QLatin1String("000") &&
        m_editPhone->text() != QLatin1String("000-0000") && m_comboBoxDay->currentIndex() >= 0 &&
        m_comboBoxMonth->currentIndex() >= 0 && m_comboBoxYear->currentIndex() >= 0 &&
        (m_radioButtonMale->isChecked() || m_radioButtonFemale->isChecked());
    m_labelPDEMissing->setVisible(!complete);
}

// The history dialog lives on the stack, and exec blocks until the user closes it.
void DanTab::ButtonPDEHistClick()
{
    TFHistory history(m_mainWindow);
    history.ClickOnSurvey = false;
    history.ClickOnSubmit = false;
    // The dialog is placed 25 px right and 70 px down from the main window's frame corner.
    placeOnScreen(&history, m_mainWindow->frameGeometry().topLeft() + QPoint(25, 70));
    history.exec();
}

void DanTab::Label10Click()
{
    ShellOpen(QString(), PdeData::PdeHomepage());
}
