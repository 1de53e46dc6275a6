#pragma once

#include <QWidget>

class QLabel;
class LinkLabel;
struct AboutLinks;

// The "About" tab: logo, title with version, what the program is for, and where to get support.
class AboutTab : public QWidget
{
    Q_OBJECT

public:
    AboutTab(const AboutLinks &links, QWidget *parent = nullptr);

    void setTitle(const QString &title);
    QString title() const;

private:
    LinkLabel *webLink(const QString &caption);
    LinkLabel *mailLink(const QString &caption, bool diveComputerQuestion);
    void Label12Click(LinkLabel *label);
    void Label4Click(LinkLabel *label, bool diveComputerQuestion);

    QLabel *m_logo = nullptr;
    QLabel *m_labelTitle = nullptr;
};
