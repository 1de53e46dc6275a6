#pragma once

#include "DiveTypes.h"

#include <QFrame>

#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Gas consumption rate per minute (SAC)": one row per gas mix of the dive, each with a tank from
// the tank list, the pressures at the start and end of the mix and the resulting SAC rate. The
// rows chosen are kept per dive in gasmixselect.dat.
class PanelMix : public QFrame
{
    Q_OBJECT
public:
    static constexpr int kDesignedHeight = 87;
    static constexpr int kRowStep = 30;

    explicit PanelMix(QWidget *parent);

    // Rows for the dive's mixes, restored from the selection file; the tanks come from gasmixes.dat.
    void BuildGasPanel(const std::vector<TGasMix> &mixes, const QString &diveFile);
    // Writes the rows when every one is complete; nothing otherwise.
    void SaveGasPanel();
    // The tank names again after the tank list changed; rows keep their tank by name.
    void refreshTanks();

    bool MixesAdjusted = false;
    int rowCount() const { return int(m_rows.size()); }
    QComboBox *combo(int row) const { return m_rows[std::size_t(row)].combo; }
    QLineEdit *editFrom(int row) const { return m_rows[std::size_t(row)].from; }
    QLineEdit *editTo(int row) const { return m_rows[std::size_t(row)].to; }
    QString mixText(int row) const;
    QString resultText(int row) const;

Q_SIGNALS:
    void setupClicked();
    void closeClicked();

private:
    struct Row
    {
        QLabel *mix = nullptr;
        QComboBox *combo = nullptr;
        QLineEdit *from = nullptr;
        QLineEdit *to = nullptr;
        QLabel *result = nullptr;
    };
    void addRow(int index);
    void GasMixSACOnChange(int row);
    void setRowSignalsBlocked(bool blocked);

    std::vector<Row> m_rows;
    std::vector<TGasMix> m_mixes;
    std::vector<TTankSize> m_tanks;
    QString m_diveFile;
};
