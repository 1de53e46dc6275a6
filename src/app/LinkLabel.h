#pragma once

#include <QLabel>

// A caption that works as a link: blue and underlined with a hand cursor; once clicked it turns purple.
class LinkLabel : public QLabel
{
    Q_OBJECT

public:
    explicit LinkLabel(const QString &caption, QWidget *parent = nullptr);

    bool visited() const { return m_visited; }

Q_SIGNALS:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setColour(const QColor &colour);

    bool m_visited = false;
};
