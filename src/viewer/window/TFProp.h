#pragma once

#include "DrawLayers.h"

#include <QDialog>
#include <QStringList>

#include <array>

class QCheckBox;
class QToolButton;
class QLabel;

// "Adjust Graph properties": on/off and colour of each graph layer.
class TFProp : public QDialog
{
    Q_OBJECT
public:
    enum { ResetResult = 2 };
    explicit TFProp(const TDrawLayerDetailsArray &layers, QStringList *customColors,
                    QWidget *parent = nullptr);

    TDrawLayerDetailsArray DrawLayerDetails;
    bool Modified = false;
    QCheckBox *checkBox(int layer) const { return m_checks[layer]; }
    // Test hook: the colour the next colour dialog answers with, instead of showing it.
    static void setNextColor(const QColor &color);

private:
    void CheckBox0Click(int layer, bool checked);
    void ToolButtonClick(int layer);
    void updateSwatch(int layer);

    bool m_bypassRadioClick = true;
    QStringList *m_customColors;
    std::array<QCheckBox *, kLayerCount> m_checks{};
    std::array<QLabel *, kLayerCount> m_swatches{};
};
