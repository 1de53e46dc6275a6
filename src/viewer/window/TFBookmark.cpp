/*
 * The "Add bookmark" dialog: fixed-position controls for the mark's time, its text and the corner
 * of the flag. The time arrows step NewMarkSecs through BookmarkEdit::stepSeconds, and setSeconds
 * shows the new time, repaints PaintBox so the graph's marker follows, then emits timeChanged. The
 * chosen corner goes into Location and into a file-wide value, so the next dialog opens on the
 * same corner. paintEvent draws four sample flags, each beside the radio button that names its
 * corner.
 */
#include "TFBookmark.h"

#include "BookmarkEdit.h"

#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <algorithm>

namespace {

// The corner chosen last is offered again.
int g_lastLocation = 0;

// Auto-repeat lets a held arrow keep stepping the time.
QToolButton *arrow(QWidget *parent, Qt::ArrowType type, QRect geometry)
{
    auto *button = new QToolButton(parent);
    button->setArrowType(type);
    button->setGeometry(geometry);
    button->setAutoRepeat(true);
    return button;
}

} // namespace

TFBookmark::TFBookmark(QWidget *parent) : QDialog(parent, Qt::Tool)
{
    setWindowTitle(QStringLiteral("Add bookmark"));
    Location = g_lastLocation;
    auto *timeLabel = new QLabel(QStringLiteral("Dive time:"), this);
    // The arrows start a little after the label's text, however wide the font makes it.
    const int labelWidth = timeLabel->fontMetrics().horizontalAdvance(timeLabel->text());
    timeLabel->setGeometry(8, 10, labelWidth, 18);
    // The arrows start 8 pixels after the label: a 60-pixel label gives x0 = 76 and a dialog width
    // of max(219, 76 + 122) = 219; a 100-pixel label widens it to 238.
    const int x0 = 8 + labelWidth + 8;
    auto *minDown = arrow(this, Qt::LeftArrow, {x0, 8, 16, 22});
    m_editTime = new QLineEdit(this);
    m_editTime->setReadOnly(true);
    m_editTime->setGeometry(x0 + 18, 8, 60, 22);
    auto *secUp = arrow(this, Qt::UpArrow, {x0 + 80, 8, 16, 11});
    auto *secDown = arrow(this, Qt::DownArrow, {x0 + 80, 19, 16, 11});
    auto *minUp = arrow(this, Qt::RightArrow, {x0 + 98, 8, 16, 22});
    setFixedSize(std::max(219, x0 + 98 + 16 + 8), 171);
    connect(minDown, &QToolButton::clicked, this, [this] { UpDownChangingEx(true, false); });
    connect(minUp, &QToolButton::clicked, this, [this] { UpDownChangingEx(true, true); });
    connect(secDown, &QToolButton::clicked, this, [this] { UpDownChangingEx(false, false); });
    connect(secUp, &QToolButton::clicked, this, [this] { UpDownChangingEx(false, true); });

    (new QLabel(QStringLiteral("Text:"), this))->setGeometry(8, 38, 40, 18);
    m_editText = new QLineEdit(this);
    m_editText->setMaxLength(25);
    m_editText->setGeometry(50, 36, 160, 22);

    (new QLabel(QStringLiteral("Location:"), this))->setGeometry(8, 58, 60, 14);
    // Each beside the sample flag whose corner it names (paintEvent draws them).
    const QPoint places[] = {{40, 72}, {140, 72}, {40, 112}, {140, 112}};
    for (int tag = 0; tag < 4; ++tag) {
        m_corners[tag] = new QRadioButton(this);
        m_corners[tag]->move(places[tag]);
        // The buttons are checked before the toggled handlers are connected, so building the
        // dialog does not write g_lastLocation.
        m_corners[tag]->setChecked(tag == Location);
        connect(m_corners[tag], &QRadioButton::toggled, this, [this, tag](bool on) {
            // Only the button being switched on records its tag; the one switched off is ignored.
            if (on)
                Location = g_lastLocation = tag;
        });
    }
    auto *save = new QPushButton(QStringLiteral("Save"), this);
    save->setGeometry(40, 140, 70, 25);
    save->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setGeometry(120, 140, 70, 25);
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TFBookmark::setSeconds(int seconds)
{
    // Stored before the repaint and the signal, so anything that reads NewMarkSecs then sees the
    // new time.
    NewMarkSecs = seconds;
    m_editTime->setText(BookmarkEdit::timeText(seconds));
    if (PaintBox)
        PaintBox->update();
    Q_EMIT timeChanged(seconds);
}

void TFBookmark::UpDownChangingEx(bool minutes, bool up)
{
    // The minute arrows step by 60 seconds and the second arrows by SmallInc.
    setSeconds(BookmarkEdit::stepSeconds(NewMarkSecs, minutes ? 60 : SmallInc, up));
}

QString TFBookmark::text() const
{
    return m_editText->text();
}

void TFBookmark::paintEvent(QPaintEvent *event)
{
    // The base dialog paints first, so the flags are drawn over it.
    QDialog::paintEvent(event);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::yellow);
    p.setPen(QPen(QColor(255, 0, 255), 1));
    // Top-right, bottom-right, top-left and bottom-left flags, each 40 by 20 pixels.
    for (const QRect &r : {QRect(QPoint(160, 70), QPoint(200, 90)), QRect(QPoint(160, 110), QPoint(200, 130)),
                           QRect(QPoint(60, 70), QPoint(100, 90)), QRect(QPoint(60, 110), QPoint(100, 130))})
        p.drawRoundedRect(r, 5, 5);
    // Short thicker strokes run from each flag's inner corner toward the point between the four
    // flags.
    p.setPen(QPen(QColor(255, 0, 255), 2));
    p.drawLine(162, 88, 156, 94);
    p.drawLine(162, 112, 156, 106);
    p.drawLine(98, 88, 104, 94);
    p.drawLine(98, 112, 104, 106);
}
