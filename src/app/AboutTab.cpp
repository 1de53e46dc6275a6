/*
 * Builds the About tab. A heading grid holds the logo, the title and the maker's links. Below it
 * come a wrapped description and, for each dive computer, a support paragraph with its row of
 * links. Every address is a LinkLabel: a click goes to Label12Click for a web address or
 * Label4Click for a mail address. Both pass the label's current text through StartupRules and hand
 * the result to ShellOpen. The title starts empty and is set from outside through setTitle.
 */
#include "AboutTab.h"

#include "AboutLinks.h"
#include "LinkLabel.h"
#include "Shell.h"
#include "StartupRules.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

QLabel *wrappedLabel(const QString &text)
{
    auto *label = new QLabel(text);
    label->setWordWrap(true);
    return label;
}

// Links sit at the left with 16 pixels between them; the trailing stretch keeps them from
// spreading across the row.
QHBoxLayout *linkRow(std::initializer_list<QWidget *> links)
{
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    for (QWidget *link : links)
        row->addWidget(link);
    row->addStretch();
    return row;
}

} // namespace

AboutTab::AboutTab(const AboutLinks &links, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabSheetAbout"));

    m_logo = new QLabel;
    m_logo->setObjectName(QStringLiteral("ImageLogo"));
    m_logo->setPixmap(QPixmap(QStringLiteral(":/NereonLogo.png")));
    m_logo->setFixedSize(64, 64);

    m_labelTitle = new QLabel;
    m_labelTitle->setObjectName(QStringLiteral("LabelTitle"));
    QFont titleFont = m_labelTitle->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.4);
    m_labelTitle->setFont(titleFont);

    auto *heading = new QGridLayout;
    heading->setHorizontalSpacing(14);
    // The logo spans both rows at the top left. The title sits at the bottom of row 0 and the
    // maker's links at the top of row 1, so the two sit close together beside the logo.
    heading->addWidget(m_logo, 0, 0, 2, 1, Qt::AlignTop);
    heading->addWidget(m_labelTitle, 0, 1, Qt::AlignBottom);
    auto *makerRow = linkRow({webLink(links.makerWeb), mailLink(links.makerMail, false)});
    heading->addLayout(makerRow, 1, 1, Qt::AlignTop);
    // Column 1 takes any spare width, which keeps the logo column at its fixed 64 pixels.
    heading->setColumnStretch(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 10);
    layout->setSpacing(6);
    layout->addLayout(heading);
    layout->addSpacing(8);
    layout->addWidget(wrappedLabel(QStringLiteral(
        "The Nereon divelog manager works in conjuction with the Tidal Depth ComputersTDC-3, "
        "the Dodozavirur X1, and the Hollerbeck DR5 dive computers.  Use this program to retrieve "
        "the dive data and logs from the dive computer, and to view dives and further export to other "
        "formats.")));
    layout->addSpacing(4);
    const auto addSupport = [&](const QString &text, std::initializer_list<QWidget *> addresses) {
        layout->addSpacing(8);
        layout->addWidget(wrappedLabel(text));
        layout->addLayout(linkRow(addresses));
    };
    addSupport(QStringLiteral("Support of your Dodozavirur X1 dive computer is no longer available."),
               {webLink(links.dodozavirurWeb)});
    addSupport(QStringLiteral("For support of your TDC-3 dive computer, contact Tidal Depth Computers at:"),
               {webLink(links.tdcWeb), mailLink(links.tdcMail, false)});
    addSupport(QStringLiteral("For support of your DR5 dive computer, contact Hollerbeck at:"),
               {webLink(links.hollerbeckWeb), mailLink(links.hollerbeckMail, true)});
    layout->addStretch();
}

void AboutTab::setTitle(const QString &title)
{
    m_labelTitle->setText(title);
}

QString AboutTab::title() const
{
    return m_labelTitle->text();
}

LinkLabel *AboutTab::webLink(const QString &caption)
{
    auto *label = new LinkLabel(caption);
    // The label is captured, so the handler reads its text at click time rather than using the
    // caption given here.
    connect(label, &LinkLabel::clicked, this, [this, label] { Label12Click(label); });
    return label;
}

LinkLabel *AboutTab::mailLink(const QString &caption, bool diveComputerQuestion)
{
    auto *label = new LinkLabel(caption);
    // The flag is passed on to StartupRules::mailAddress; in this tab, only the last support
    // address sets it to true.
    connect(label, &LinkLabel::clicked, this,
            [this, label, diveComputerQuestion] { Label4Click(label, diveComputerQuestion); });
    return label;
}

void AboutTab::Label12Click(LinkLabel *label)
{
    ShellOpen(QString(), StartupRules::webAddress(label->text()));
}

void AboutTab::Label4Click(LinkLabel *label, bool diveComputerQuestion)
{
    ShellOpen(QString(), StartupRules::mailAddress(label->text(), diveComputerQuestion));
}
