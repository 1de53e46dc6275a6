/*
 * Dialog that edits a copy of the graph layer details. Each check box sets a layer's Selected
 * flag; unchecking the layers that layersClearedBy names cascades through their own toggled
 * handlers. Each "..." button picks a colour, either with a colour dialog or from a one-shot
 * colour set by setNextColor. The caller's custom-colour list is loaded into the colour dialog at
 * construction and written back after every colour pick. The caller reads DrawLayerDetails and
 * Modified once exec returns Accepted, Rejected or ResetResult.
 */
#include "TFProp.h"
#include "ScreenPlace.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// Shared by every TFProp in the program and consumed by the next ToolButtonClick, which then skips
// the dialog.
std::optional<QColor> g_nextColor;

// The colour dialog's custom colours travel as "ColorA=RRGGBB" entries, white when unused.
void loadCustomColors(const QStringList &list)
{
    // Takes the text after the first '='. "ColorC=FF8000" gives #FF8000, while "ColorC=" or any
    // value not six characters long gives white. The loop stops at the shorter of the list and the
    // dialog's slot count.
    for (int i = 0; i < QColorDialog::customCount() && i < list.size(); ++i) {
        const QString hex = list[i].section(u'=', 1);
        QColorDialog::setCustomColor(
            i, QColor(QStringLiteral("#") + (hex.size() == 6 ? hex : QStringLiteral("FFFFFF"))));
    }
}

void saveCustomColors(QStringList &list)
{
    // The list is rebuilt as ColorA to ColorP, with uppercase hex and no '#', which is the form
    // loadCustomColors reads back.
    list.clear();
    for (int i = 0; i < 16; ++i) {
        const QColor c = QColorDialog::customColor(i);
        list << QStringLiteral("Color%1=%2").arg(QChar(u'A' + i)).arg(c.name().mid(1).toUpper());
    }
}
} // namespace

void TFProp::setNextColor(const QColor &color)
{
    g_nextColor = color;
}

TFProp::TFProp(const TDrawLayerDetailsArray &layers, QStringList *customColors, QWidget *parent)
    : QDialog(parent), DrawLayerDetails(layers), m_customColors(customColors)
{
    setWindowTitle(QStringLiteral("Adjust Graph properties"));
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(
        QStringLiteral("Activate an item with the check box. Change colors with the colored grid.")));
    auto *grid = new QGridLayout;
    // Left column: layers 0 to 4, then "PO2 cells" in the place of layer 5, which moves down with
    // 6 and 7; right column: layers 8 to 15, level with the left.
    const auto place = [](int layer) {
        // glPO2Cells is tested first, so it takes row 5 whatever its number. Layer 6 goes to row
        // 7, column 0; layer 10 goes to row 2, column 3. Each entry spans three grid columns:
        // swatch, check box and button.
        if (layer == glPO2Cells)
            return std::pair{5, 0};
        if (layer < 5)
            return std::pair{layer, 0};
        if (layer < 8)
            return std::pair{layer + 1, 0};
        return std::pair{layer - 8, 3};
    };
    for (int i = 0; i < kLayerCount; ++i) {
        const auto [row, col] = place(i);
        m_swatches[i] = new QLabel;
        m_swatches[i]->setFixedSize(20, 16);
        m_checks[i] = new QCheckBox(layerName(i));
        m_checks[i]->setChecked(DrawLayerDetails[i].Selected);
        auto *button = new QToolButton;
        button->setToolTip(QStringLiteral("Change color"));
        button->setText(QStringLiteral("..."));
        grid->addWidget(m_swatches[i], row, col);
        grid->addWidget(m_checks[i], row, col + 1);
        grid->addWidget(button, row, col + 2);
        updateSwatch(i);
        // The connection is made after setChecked, so the initial state fires no CheckBox0Click.
        connect(m_checks[i], &QCheckBox::toggled, this, [this, i](bool on) { CheckBox0Click(i, on); });
        connect(button, &QToolButton::clicked, this, [this, i] { ToolButtonClick(i); });
    }
    layout->addLayout(grid);
    // Tab order: down the left column, "PO2 cells" sixth, then the right column.
    const int order[] = {0, 1, 2, 3, 4, glPO2Cells, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};
    // Links each check box to the next in order, pairwise.
    for (std::size_t k = 1; k < std::size(order); ++k)
        setTabOrder(m_checks[order[k - 1]], m_checks[order[k]]);
    auto *buttons = new QHBoxLayout;
    auto *ok = new QPushButton(QStringLiteral("OK"));
    auto *cancel = new QPushButton(QStringLiteral("Cancel"));
    auto *reset = new QPushButton(QStringLiteral("Reset"));
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(reset);
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // Reset ends the dialog with ResultResult 2, apart from Accepted (1) and Rejected (0), and
    // marks it Modified so the caller acts on it.
    connect(reset, &QPushButton::clicked, this, [this] {
        Modified = true;
        done(ResetResult);
    });
    if (m_customColors)
        loadCustomColors(*m_customColors);
    m_bypassRadioClick = false;
}

void TFProp::updateSwatch(int layer)
{
    m_swatches[layer]->setStyleSheet(QStringLiteral("background:%1; border:1px solid black;")
                                         .arg(layerColor(DrawLayerDetails, layer).name()));
}

void TFProp::CheckBox0Click(int layer, bool checked)
{
    if (m_bypassRadioClick)
        return;
    // setChecked(false) on a box that is already clear emits no toggled signal, so the cascade
    // ends.
    DrawLayerDetails[layer].Selected = checked;
    for (int other : layersClearedBy(layer, checked))
        m_checks[other]->setChecked(false); // fires that box's own click
    Modified = true;
}

void TFProp::ToolButtonClick(int layer)
{
    QColor chosen;
    if (g_nextColor) {
        chosen = *g_nextColor;
        g_nextColor.reset();
    } else {
        QColorDialog dialog(layerColor(DrawLayerDetails, layer), this);
        dialog.setOption(QColorDialog::DontUseNativeDialog);
        placeOnScreen(&dialog, pos() + QPoint(20, 20));
        if (dialog.exec() == QDialog::Accepted)
            chosen = dialog.selectedColor();
    }
    // A cancelled dialog leaves chosen invalid and the colour unchanged, but the custom colours
    // are still saved and Modified is still set.
    if (chosen.isValid())
        DrawLayerDetails[layer].Color = colorValue(chosen);
    if (m_customColors)
        saveCustomColors(*m_customColors);
    updateSwatch(layer);
    Modified = true;
}
