/*
 * Draws the graph's text: depth or ATA labels on the left, time labels below, pressure or
 * temperature labels on the right, and gas names above. The scales keep every n-th label, with n
 * taken from thinning() against the text height. Every label kept is also pushed into m_g, so the
 * layout lists what the paint showed. drawTexts sets the background brush and text pen before the
 * other methods run.
 */
#include "GasMix.h"
#include "ProfileGraphPainter.h"
#include "Rounding.h"

void ProfileGraphPainter::drawTexts()
{
    m_brush = color(glBackGround);
    m_p.setBrush(m_brush);
    m_p.setPen(color(glText));
    drawDepthScale();
    drawTimeScale();
    drawRightScale();
    if (on(glGasMix) && !m_g.gauge)
        drawGasNames();
}

void ProfileGraphPainter::drawDepthScale()
{
    if (!on(glDepthGrid) && !on(glATAGrid))
        return;
    const bool depth = on(glDepthGrid);
    const bool feet = m_dive->Info.Units_Imperial == 1;
    // With only the ATA grid on, the left scale steps by Base_Units and is shifted down by A, the
    // layout's ATA offset.
    const double step = depth ? m_g.s : m_in.Base_Units;
    const int offset = depth ? 0 : m_g.A;
    const int half = m_g.th / 2;
    m_p.setPen(color(glText));
    text(10, m_g.Gt - half,
         depth ? (feet ? QStringLiteral("  ft.") : QStringLiteral("  m.")) : QStringLiteral("ATA"));
    // A step of zero or less would never advance, so only the header is drawn.
    if (step <= 0)
        return;
    const int n = thinning(int(roundHalfEven(m_g.D / step)), m_g.th);
    for (int k = 1;; ++k) {
        const int y = offset + m_g.Gt + int(roundHalfEven(k * step * m_g.v));
        if (y > m_g.Gb)
            break;
        if (k % n != 0)
            continue;
        // ATA labels read k+1, because the line at A is the 1 ATA mark and each step below it adds
        // one.
        const QString label = depth ? QString::number(roundHalfEven(k * m_g.s)) : QString::number(k + 1);
        text(10, y - half, label);
        m_g.depthLabels.push_back({label, QPoint(10, y - half)});
    }
    // The "1" label is drawn only when A exceeds about one text height, so it stays clear of the
    // header.
    if (!depth && 2 * half < m_g.A) {
        text(10, m_g.A + m_g.Gt - half, QStringLiteral("1"));
        m_g.depthLabels.push_back({QStringLiteral("1"), QPoint(10, m_g.A + m_g.Gt - half)});
    }
}

void ProfileGraphPainter::drawTimeScale()
{
    // Minutes are integer-divided, so only dives over five whole minutes count as long. Long dives
    // label every T samples with multiples of K; shorter ones label every fifth of a tick with the
    // count k.
    const bool longDive = m_g.SegCount / m_g.SegsPerMin > 5;
    const double tick = longDive ? m_g.u * m_g.T : m_g.u * m_g.T / 5;
    int x = m_g.Gl;
    // The test comes before x is recomputed, so the final label lands at or past Gr.
    for (int k = 0; x < m_g.Gr; ++k) {
        x = m_g.Gl + int(roundHalfEven(k * tick));
        const QString label = QString::number(longDive ? m_g.K * k : k);
        const int left = x - textWidth(label) / 2;
        // Text is drawn only when either end falls in a visible column, but every label is
        // recorded.
        if (columnVisible(left) || columnVisible(left + textWidth(label)))
            text(left, m_g.Gb + 2, label);
        m_g.timeLabels.push_back({label, QPoint(x, m_g.Gb + 2)});
    }
}

void ProfileGraphPainter::drawRightScale()
{
    const int half = m_g.th / 2;
    const int xr = m_g.Gr + 5;
    if (m_g.ppActive) {
        text(xr, m_g.Gt - half, QStringLiteral("  pp"));
        // Labels run in 0.1 steps upward until they would meet the header line; a max_pp of 1.6
        // gives 16 steps to thin. The thinning gets four extra pixels of spacing.
        const int n = thinning(int(roundHalfEven(m_in.max_pp / 0.1)), m_g.th + 4);
        for (int j = 1;; ++j) {
            const int y = m_g.ppY(j * 0.1);
            if (y < m_g.Gt + m_g.th)
                break;
            if (j % n != 0)
                continue;
            const QString label = m_in.locale.toString(j * 0.1, 'f', 2);
            text(xr, y - half, label);
            m_g.rightLabels.push_back({label, QPoint(xr, y - half)});
        }
        const QString zero = m_in.locale.toString(0.0, 'f', 1);
        text(m_g.Gr + 10, m_g.Gb - half, zero);
        m_g.rightLabels.push_back({zero, QPoint(m_g.Gr + 10, m_g.Gb - half)});
    } else if (on(glWaterTemp)) {
        const bool fahrenheit = m_dive->Info.Temp_Imperial == 1;
        text(xr, m_g.Gt - half, fahrenheit ? QStringLiteral("  F\u00B0") : QStringLiteral("  C\u00B0"));
        const int range = m_g.Tmax - m_g.Tmin;
        if (range <= 0)
            return;
        const int n = thinning(range, m_g.th);
        // The top and bottom values stay unlabelled: Tmax 30 and Tmin 10 give range 20, and j 5
        // places "25" a quarter of the way down.
        for (int j = 1; j <= range - 1; ++j) {
            if (j % n != 0)
                continue;
            const QString label = QString::number(m_g.Tmax - j);
            const QPoint pos(xr, m_g.Gt + int(roundHalfEven(j * double(m_g.Gb - m_g.Gt) / range)) - half);
            text(pos.x(), pos.y(), label);
            m_g.rightLabels.push_back({label, pos});
        }
    }
}

void ProfileGraphPainter::drawGasNames()
{
    const auto &mixes = m_in.Mixes;
    if (mixes.empty())
        return;
    const int y = m_g.Gt - m_g.th - 2;
    auto sampleAt = [&](std::size_t k) {
        return std::clamp(mixes[k], 0, m_g.SegCount - 1);
    };
    for (std::size_t k = 0; k < mixes.size(); ++k) {
        // The first name always starts at the left edge, whatever its sample.
        const int x = k == 0 ? m_g.Gl + 5 : m_g.x(sampleAt(k)) + 5;
        // Each name must end 5 px before the next mix's x. The last of several names is limited by
        // the frame, and a single name is not limited at all.
        int limit = k == 0 ? INT_MAX : m_g.frame.right();
        if (k + 1 < mixes.size())
            limit = m_g.x(sampleAt(k + 1));
        QString name = GasMixName(seg(sampleAt(k)), m_in.locale);
        // Characters are removed from the end until the name fits, so a name can shrink to
        // nothing.
        while (!name.isEmpty() && x + textWidth(name) > limit - 5)
            name.chop(1);
        text(x, y, name);
        m_g.gasNames.push_back({name, QPoint(x, y)});
    }
}
