/*
 * Dialog that edits the personal tank list. The constructor reads the list from the gas mixes file
 * into GasMixesData, and showEvent fills the list widget from it. Add checks both edits, builds a
 * TTankSize with a unique name and unit flags taken from three radio pairs, appends it and
 * rewrites the file. Delete removes the selected row and rewrites the file. If the read fails, Add
 * and Delete stay disabled and the list shows the error line instead.
 */
#include "TFSetSAC.h"

#include "Folders.h"
#include "GasConsumption.h"
#include "MessageBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFSetSAC::TFSetSAC(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Consumption rate"));
    resize(285, 476);
    auto *layout = new QVBoxLayout(this);
    auto *text =
        new QLabel(QStringLiteral("Setup tank size, volume, or capacity values.  These items below will "
                                  "appear in the tank(s) selection in each dive view."));
    text->setWordWrap(true);
    layout->addWidget(text);
    m_list = new QListWidget;
    layout->addWidget(m_list);

    auto *grid = new QGridLayout;
    m_editTank = new QLineEdit;
    m_sizeCuFt = new QRadioButton(QStringLiteral("cu. ft. (full)"));
    m_sizeLiter = new QRadioButton(QStringLiteral("liter (tank vol)"));
    m_double = new QCheckBox(QStringLiteral("Double tanks"));
    m_editFill = new QLineEdit;
    m_fillPsi = new QRadioButton(QStringLiteral("psi"));
    m_fillBar = new QRadioButton(QStringLiteral("bar"));
    m_sacCuFt = new QRadioButton(QStringLiteral("cu.ft. / min"));
    m_sacLiter = new QRadioButton(QStringLiteral("liter /min"));
    grid->addWidget(new QLabel(QStringLiteral("Tank size")), 0, 0);
    grid->addWidget(m_editTank, 0, 1);
    grid->addWidget(m_sizeCuFt, 1, 0);
    grid->addWidget(m_sizeLiter, 1, 1);
    grid->addWidget(m_double, 2, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Pressure when full")), 3, 0);
    grid->addWidget(m_editFill, 3, 1);
    grid->addWidget(m_fillPsi, 4, 0);
    grid->addWidget(m_fillBar, 4, 1);
    grid->addWidget(new QLabel(QStringLiteral("Show SAC result as:")), 5, 0, 1, 2);
    grid->addWidget(m_sacCuFt, 6, 0);
    grid->addWidget(m_sacLiter, 6, 1);
    layout->addLayout(grid);
    // Three independent pairs of choices.
    for (auto [a, b] : {std::pair{m_sizeCuFt, m_sizeLiter}, std::pair{m_fillPsi, m_fillBar},
                        std::pair{m_sacCuFt, m_sacLiter}}) {
        auto *group = new QButtonGroup(this);
        group->addButton(a);
        group->addButton(b);
        a->setChecked(true);
    }
    auto *buttons = new QGridLayout;
    auto *add = new QPushButton(QStringLiteral("Add"));
    auto *remove = new QPushButton(QStringLiteral("Delete"));
    auto *ok = new QPushButton(QStringLiteral("OK"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    buttons->addWidget(add, 0, 0);
    buttons->addWidget(remove, 0, 1);
    buttons->addWidget(ok, 1, 0);
    buttons->addWidget(cancel, 1, 1);
    layout->addLayout(buttons);
    connect(add, &QPushButton::clicked, this, &TFSetSAC::ButtonAddClick);
    connect(remove, &QPushButton::clicked, this, &TFSetSAC::ButtonDeleteClick);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    for (QLineEdit *edit : {m_editTank, m_editFill})
        edit->installEventFilter(this);

    QString error;
    if (!GasConsumption::readTankList(Folders::current().gasMixesFile, GasMixesData, &error)) {
        // The list cannot be shown, so it must not be replaced either.
        m_readFailed = true;
        add->setEnabled(false);
        remove->setEnabled(false);
        m_list->addItem(error);
    }
}

void TFSetSAC::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // After a failed read, the error line from the constructor stays in place of the list.
    if (!m_readFailed)
        fillList();
}

bool TFSetSAC::eventFilter(QObject *watched, QEvent *event)
{
    // Enter moves on instead of closing the dialog.
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFSetSAC::fillList()
{
    // The rows are refilled in GasMixesData order; ButtonDeleteClick relies on a row number
    // equalling the vector index.
    m_list->clear();
    for (const TTankSize &tank : GasMixesData)
        m_list->addItem(GasConsumption::tankListLine(tank));
}

void TFSetSAC::message(const QString &text)
{
    MessageBox::show(this, QMessageBox::Warning, windowTitle() + u'|' + text);
}

void TFSetSAC::writeList()
{
    QString error;
    // A failed write shows the error, but the change stays in GasMixesData, and the list still
    // shows the in-memory state.
    if (!GasConsumption::writeTankList(Folders::current().gasMixesFile, GasMixesData, &error))
        message(error);
    fillList();
}

bool TFSetSAC::ButtonAddClick()
{
    // An empty edit returns false without any message.
    if (m_readFailed || m_editTank->text().isEmpty() || m_editFill->text().isEmpty())
        return false;
    const QLocale locale;
    // The same locale both checks the text and converts it, so "12,5" passes and converts in a
    // locale whose decimal point is a comma.
    const QChar point = locale.decimalPoint().at(0);
    for (auto [edit, name] : {std::pair{m_editTank, QStringLiteral("Tank Size")},
                              std::pair{m_editFill, QStringLiteral("Fill Press")}}) {
        const QString problem = GasConsumption::checkTankNumber(edit->text(), name, point);
        if (!problem.isEmpty()) {
            message(problem);
            return false;
        }
    }
    TTankSize tank;
    // The name is made unique against the tanks already in the list.
    tank.Name = GasConsumption::uniqueTankName(m_editTank->text(), m_double->isChecked(), GasMixesData);
    tank.Size = locale.toFloat(m_editTank->text());
    tank.FillPress = locale.toFloat(m_editFill->text());
    tank.Doubled = m_double->isChecked();
    using namespace GasConsumption;
    auto bit = [](const QRadioButton *button, std::uint32_t value) {
        return button->isChecked() ? value : 0u;
    };
    // One flag from each pair is set. Liter, bar and cu.ft./min, for example, give tpSizeLiter |
    // tpFillBar | tpSacCuFt.
    tank.Params = bit(m_sizeCuFt, tpSizeCuFt) | bit(m_sizeLiter, tpSizeLiter) | bit(m_fillPsi, tpFillPsi) |
                  bit(m_fillBar, tpFillBar) | bit(m_sacCuFt, tpSacCuFt) | bit(m_sacLiter, tpSacLiter);
    GasMixesData.push_back(tank);
    writeList();
    return true;
}

void TFSetSAC::ButtonDeleteClick()
{
    const int row = m_list->currentRow();
    // No selection gives row −1, and the click does nothing.
    if (m_readFailed || row < 0 || row >= int(GasMixesData.size()))
        return;
    GasMixesData.erase(GasMixesData.begin() + row);
    writeList();
}
