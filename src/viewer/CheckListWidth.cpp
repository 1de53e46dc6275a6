/*
 * Measures the line's advance in 12-point Tahoma against a bitmap device, not the screen.
 */
#include "CheckListWidth.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>

int CheckListWidth(const QString &line)
{
    static const QImage canvas(200, 100, QImage::Format_RGB32);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(12);
    return QFontMetrics(font, &canvas).horizontalAdvance(line);
}
