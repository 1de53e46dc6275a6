/*
 * Opens each window and dialog of the program with long test texts and checks them in the
 * platform's real font. Every visible label, button, group title, table cell and header must fit
 * its room, lie inside its window and overlap no sibling. FitCheck walks a shown window's widget
 * tree and collects each problem as one line of text. check shows a window, waits until it is
 * exposed, optionally saves a picture and returns those lines. Each test gathers the lines from
 * several windows and fails with all of them at once.
 */
#include "CalibrationPage.h"
#include "DetailsModel.h"
#include "DiveFileBuilder.h"
#include "DiveSmryThread.h"
#include "DiveTypes.h"
#include "PO2Calibration.h"
#include "PageControl.h"
#include "TFBookmark.h"
#include "TFDLManager.h"
#include "TFDetails.h"
#include "TFDive.h"
#include "TFPO2CalView.h"
#include "TFProp.h"
#include "TFRename.h"
#include "TdcLogBuilder.h"
#include "TestFiles.h"
#include "TestHome.h"
#include "TextFit.h"
#include "X1LogBuilder.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOption>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <memory>

// Every text of every window fits the space it is given, in the font the platform actually uses.
namespace {

// horizontalAdvance measures one line, so the text is split and the widest line wins; for
// "ab\ncdef" the result is the advance of "cdef".
int textWidth(const QFontMetrics &metrics, const QString &text)
{
    int width = 0;
    for (const QString &line : text.split(u'\n'))
        width = std::max(width, metrics.horizontalAdvance(line));
    return width;
}

// Collects the fit problems of one window; every check appends to m_cuts, so calling cuts twice
// would list each problem twice.
class FitCheck
{
public:
    explicit FitCheck(QWidget *window) : m_window(window) {}

    QStringList cuts()
    {
        // The window goes first in the list so that its own direct children are also checked for
        // overlaps.
        QList<QWidget *> widgets = m_window->findChildren<QWidget *>();
        widgets.prepend(m_window);
        for (QWidget *w : widgets) {
            // Widgets hidden relative to the window, such as controls on pages not shown, are
            // skipped; the window itself is always checked.
            if (w != m_window && !w->isVisibleTo(m_window))
                continue;
            // Tool buttons are left out of the button check, but every widget, of any kind, still
            // has its children checked for overlaps.
            if (auto *label = qobject_cast<QLabel *>(w))
                checkLabel(label);
            else if (auto *button = qobject_cast<QAbstractButton *>(w);
                     button && !qobject_cast<QToolButton *>(w))
                checkButton(button);
            else if (auto *view = qobject_cast<QTableView *>(w))
                checkTable(view);
            else if (auto *group = qobject_cast<QGroupBox *>(w))
                checkText(group, group->title(), textWidth(group->fontMetrics(), group->title()) + 16,
                          group->width());
            checkOverlaps(w);
        }
        return m_cuts;
    }

private:
    void cut(const QWidget *w, const QString &text, int need, int have)
    {
        // Each line names the window class, the widget class and the text, then the needed against
        // the available size; a label needing 120 pixels in 100 reads "needs 120, has 100".
        m_cuts << QStringLiteral("%1 / %2 \"%3\": needs %4, has %5")
                      .arg(QLatin1String(m_window->metaObject()->className()),
                           QLatin1String(w->metaObject()->className()), text)
                      .arg(need)
                      .arg(have);
    }

    // Uses the widget's label, button text or group title when it has one, else its object name,
    // cut to 40 characters, to identify it in overlap reports.
    static QString describe(const QWidget *w)
    {
        QString text = w->objectName();
        if (auto *label = qobject_cast<const QLabel *>(w))
            text = label->text();
        else if (auto *button = qobject_cast<const QAbstractButton *>(w))
            text = button->text();
        else if (auto *group = qobject_cast<const QGroupBox *>(w))
            text = group->title();
        return QStringLiteral("%1 \"%2\"").arg(QLatin1String(w->metaObject()->className()), text.left(40));
    }

    // No two visible controls with the same parent cover each other, not even by a pixel.
    void checkOverlaps(const QWidget *parent)
    {
        // Only child widgets with a non-empty geometry that are visible within the window count;
        // children that are windows of their own are skipped.
        QList<const QWidget *> shown;
        for (const QObject *child : parent->children()) {
            auto *w = qobject_cast<const QWidget *>(child);
            if (w && !w->isWindow() && w->isVisibleTo(m_window) && !w->geometry().isEmpty())
                shown << w;
        }
        // Each pair is compared once; intersects is true even for a one-pixel overlap, and each
        // overlapping pair adds its own line.
        for (int i = 0; i < shown.size(); ++i)
            for (int j = i + 1; j < shown.size(); ++j)
                if (shown[i]->geometry().intersects(shown[j]->geometry()))
                    m_cuts << QStringLiteral("%1: %2 overlaps %3")
                                  .arg(QLatin1String(m_window->metaObject()->className()), describe(shown[i]),
                                       describe(shown[j]));
    }

    // The text's widget lies inside its window and is wide enough.
    void checkText(const QWidget *w, const QString &text, int need, int have)
    {
        // Empty texts are never reported, so a widget without text passes unchecked.
        if (text.isEmpty())
            return;
        // Maps the widget's rectangle into window coordinates. A widget reaching past the window
        // is reported with its right edge as the need; the window itself is exempt from this.
        const QRect inWindow(w->mapTo(m_window, QPoint(0, 0)), w->size());
        if (w != m_window && !m_window->rect().contains(inWindow))
            cut(w, text + QStringLiteral(" (outside the window)"), inWindow.right(), m_window->width());
        if (need > have)
            cut(w, text, need, have);
    }

    void checkLabel(QLabel *label)
    {
        // Empty labels and labels showing a pixmap have no text to fit.
        if (label->text().isEmpty() || !label->pixmap().isNull())
            return;
        const int m = label->margin();
        // The room for the text is the contents rect shrunk by the margin on every side.
        const QRect room = label->contentsRect().adjusted(m, m, -m, -m);
        const QString text = label->text();
        // A wrapped label can use any width, so only its height is checked: the height it needs at
        // its current width against the height it has.
        if (label->wordWrap()) {
            checkText(label, text, label->heightForWidth(label->width()), label->height());
            return;
        }
        const QFontMetrics metrics = label->fontMetrics();
        checkText(label, text, textWidth(metrics, text), room.width());
        // The bounding rect counts every line and expands tabs, so a two-line label needs about
        // two line heights.
        checkText(label, text, metrics.boundingRect(QRect(), Qt::TextExpandTabs, text).height(),
                  room.height());
    }

    void checkButton(QAbstractButton *button)
    {
        // The text measured is what TextFit::shownText returns for the button's text; when that is
        // empty the button is skipped.
        const QString text = TextFit::shownText(button->text());
        if (text.isEmpty())
            return;
        // The option is filled as for painting the button, so subElementRect gives the room the
        // style actually leaves for the label.
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = text;
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        QStyle::SubElement contents = QStyle::SE_PushButtonContents;
        if (qobject_cast<QCheckBox *>(button))
            contents = QStyle::SE_CheckBoxContents;
        else if (qobject_cast<QRadioButton *>(button))
            contents = QStyle::SE_RadioButtonContents;
        else if (auto *push = qobject_cast<QPushButton *>(button); push && push->autoDefault())
            option.features |= QStyleOptionButton::AutoDefaultButton;
        const QRect room = button->style()->subElementRect(contents, &option, button);
        int need = textWidth(button->fontMetrics(), text);
        // An icon takes its width plus a 4-pixel gap from the room.
        if (!button->icon().isNull())
            need += button->iconSize().width() + 4;
        checkText(button, text, need, room.width());
        checkText(button, text, button->fontMetrics().height(), room.height());
    }

    void checkTable(QTableView *view)
    {
        const QAbstractItemModel *model = view->model();
        // Each cell's text loses the style's focus-frame margin plus one pixel on both sides.
        const int cellMargin =
            2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
        for (int c = 0; c < model->columnCount(); ++c) {
            if (view->isColumnHidden(c))
                continue;
            // Measuring stops after 500 rows of a column, however many rows the model has.
            for (int r = 0; r < std::min(model->rowCount(), 500); ++r) {
                const QModelIndex index = model->index(r, c);
                const QString text = index.data(Qt::DisplayRole).toString();
                const QVariant font = index.data(Qt::FontRole);
                // A cell uses its own FontRole font when the model gives one, else the view's
                // font.
                int need = textWidth(QFontMetrics(font.isValid() ? font.value<QFont>() : view->font()), text);
                // A cell with a decoration also needs the view's icon width, or the style's small
                // icon size when the view sets none, plus 4 pixels.
                if (!index.data(Qt::DecorationRole).isNull())
                    need += view->iconSize().isValid()
                                ? view->iconSize().width() + 4
                                : view->style()->pixelMetric(QStyle::PM_SmallIconSize) + 4;
                checkText(view, text, need + cellMargin, view->columnWidth(c));
            }
            QHeaderView *header = view->horizontalHeader();
            // Captions are checked only while the header is visible, against the section's size,
            // with the header margin counted on both sides.
            if (header->isVisible()) {
                const QString caption = model->headerData(c, Qt::Horizontal).toString();
                const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
                checkText(header, caption, textWidth(header->fontMetrics(), caption) + margin,
                          header->sectionSize(c));
            }
        }
    }

    // The window under check; widgets outside its tree are never looked at.
    QWidget *m_window;
    QStringList m_cuts;
};

// Dives whose grid texts are as long as they come.
X1LogBuilder wideX1Dive()
{
    // An X1 dive with large values in many header fields. Its samples rise to a peak of 10025 *
    // 119 / 120 = 9941 cm at i = 119 and 120, then fall back.
    X1LogBuilder log;
    log.gas({.n2 = 79})
        .diveNumber(117)
        .decoModel(5, 2)
        .gradientFactors(30, 90)
        .battery(190, 175)
        .cns(10, 255)
        .surfaceIntervalSeconds(4000 * 60)
        .start(QDateTime(QDate(2024, 12, 28), QTime(12, 26, 40)))
        .durationSeconds(34 * 60 + 12);
    for (int i = 0; i < 240; ++i)
        log.sample({.depthCm = 10025 * std::min(i, 239 - i) / 120});
    return log;
}

TdcLogBuilder wideTdcDive()
{
    TdcLogBuilder log;
    log.serial(QStringLiteral("1803-0022"))
        .diveNumber(5)
        .start(QDateTime(QDate(2024, 12, 29), QTime(10, 36, 0)))
        .durationSeconds(39 * 60 + 12);
    // Sixty samples peaking at 2000 * 29 / 30 = 1933 cm at i = 29 and 30.
    for (int i = 0; i < 60; ++i)
        log.sample({.depthCm = 2000 * std::min(i, 59 - i) / 30});
    return log;
}

DiveSummaryRecord wideSummary(const char *serial, int number)
{
    DiveSummaryRecord r;
    // The number is padded to three digits, so number 5 gives 00012345_005_28-Dec-2024.
    r.Name = QStringLiteral("00012345_%1_28-Dec-2024").arg(number, 3, 10, QChar(u'0'));
    r.DC_sn = serial;
    r.DiveNumber = number;
    // Date and length are in days: the time of day is added as 12 h 26 min 40 s in fractions of a
    // day, and the length is 12 h 39 min 12 s.
    r.DiveDate = 45654 + 12.0 / 24 + 26.0 / 1440 + 40.0 / 86400;
    r.DiveLength = (12 * 3600 + 39 * 60 + 12) / 86400.0;
    r.MaxDepth = 100.25f;
    r.DecoModel = 5;
    r.Notes = "Wreck of the Thistlegorm, strong current";
    return r;
}

} // namespace

class WindowTextFitTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TestHome> m_home;

    // Optionally keeps a picture of each window checked, for a person to look at.
    static void keepPicture(QWidget *window, const QString &name)
    {
        // A picture is kept only when NRDLM_WINDOW_PICTURES names a folder; each is saved there as
        // the name plus .png.
        const QString folder = qEnvironmentVariable("NRDLM_WINDOW_PICTURES");
        if (!folder.isEmpty())
            window->grab().save(folder + u'/' + name + QStringLiteral(".png"));
    }

    static QStringList check(QWidget *window, const QString &name)
    {
        window->show();
        // A window that never becomes exposed is reported as a line like any other problem, rather
        // than stopping the test.
        if (!QTest::qWaitForWindowExposed(window))
            return {name + QStringLiteral(" did not show")};
        // Pending events are handled before measuring, so the geometries read are the ones after
        // layout.
        QCoreApplication::processEvents();
        keepPicture(window, name);
        return FitCheck(window).cuts();
    }

private Q_SLOTS:
    void init() { m_home = std::make_unique<TestHome>(); }
    void cleanup() { m_home.reset(); }

    void mainWindowTabs()
    {
        // A stored dive, a saved calibration and a PDE_data.ini are put in place before the main
        // window is built.
        X1LogBuilder()
            .gas({.n2 = 79})
            .sample({.depthCm = 500})
            .diveFile()
            .writeTo(m_home->folders().storeFolder);
        QVERIFY(
            PO2Calibration::SaveCalibration(QStringLiteral("12345"), calibrationPage(100, true), 1, {1, 2}));
        TestFiles::touch(m_home->storeFile(QStringLiteral("PDE_data.ini")));
        TFDLManager window({});
        QStringList cuts;
        // Each page of the page control is made current in turn and checked under its own name,
        // main-0, main-1 and so on.
        for (int i = 0; i < window.pageControl()->count(); ++i) {
            window.pageControl()->setCurrentIndex(i);
            cuts << check(&window, QStringLiteral("main-%1").arg(i));
        }
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(u'\n')));
    }

    void diveWindows()
    {
        TFDLManager window({});
        window.setLongTime(true);
        QStringList cuts;
        const QString folder = m_home->folders().storeFolder;
        const QStringList files{wideX1Dive().diveFile().writeTo(folder),
                                wideTdcDive().diveFile().writeTo(folder)};
        for (const QString &file : files) {
            // Each dive is checked with the long and then the short time format, first at its
            // opened size and then at its minimum size.
            for (bool longTime : {true, false}) {
                window.setLongTime(longTime);
                auto *dive = new TFDive(&window);
                dive->DiveFile = file;
                QVERIFY(dive->LoadDiveFile());
                cuts << check(dive,
                              QStringLiteral("dive-%1-%2").arg(QFileInfo(file).baseName()).arg(longTime));
                // The opened dive window must be at least 671 by 435 pixels.
                QVERIFY(dive->size().width() >= 671 && dive->size().height() >= 435);
                // As small as the user can make it, every summary column still shows whole.
                dive->resize(dive->minimumSize());
                QCoreApplication::processEvents();
                cuts << check(
                    dive,
                    QStringLiteral("dive-%1-%2-smallest").arg(QFileInfo(file).baseName()).arg(longTime));
                dive->close();
            }
        }
        // The properties dialog gets the default layers and the main window's custom colours.
        TFProp prop(defaultLayers(), &window.customColors());
        cuts << check(&prop, QStringLiteral("properties"));
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(u'\n')));
    }

    void bookmarkDialog()
    {
        TFBookmark dialog;
        // 754 seconds is 12 min 34 s, so both time fields show two digits.
        dialog.setSeconds(754);
        QStringList cuts = check(&dialog, QStringLiteral("bookmark"));
        QToolButton *up = nullptr;
        QToolButton *down = nullptr;
        QToolButton *left = nullptr;
        // The arrow buttons are told apart by arrow type; the test needs an up, a down and a left
        // one.
        for (QToolButton *b : dialog.findChildren<QToolButton *>()) {
            if (b->arrowType() == Qt::UpArrow)
                up = b;
            else if (b->arrowType() == Qt::DownArrow)
                down = b;
            else if (b->arrowType() == Qt::LeftArrow)
                left = b;
        }
        QVERIFY(up && down && left);
        QVERIFY2(up->y() < down->y(), "the seconds' up arrow is on top");
        for (QLabel *label : dialog.findChildren<QLabel *>()) {
            if (label->text() != QStringLiteral("Dive time:"))
                continue;
            // The end of the label's text, not its widget's edge, must stay at least 6 pixels left
            // of the left arrow.
            const int textEnd = label->x() + label->fontMetrics().horizontalAdvance(label->text());
            QVERIFY2(textEnd + 6 <= left->x(), "\"Dive time:\" keeps a gap to its arrows");
        }
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(u'\n')));
    }

    void detailsRenameCalibrationsAndBoxes()
    {
        TFDLManager window({});
        QStringList cuts;

        // Two wide summary records, one per serial, give the details grid two rows.
        window.summaryCache()->records().addRecord(wideSummary("12345", 117));
        window.summaryCache()->records().addRecord(wideSummary("1803-0022: TDC-3", 5));
        TFDetails *details = window.detailsWindow();
        details->showDetails();
        QCOMPARE(details->model()->rowCount(), 2);
        cuts << check(details, QStringLiteral("details"));
        QVERIFY(details->width() >= 859 && details->height() >= 552);
        details->close();

        TFRename *rename = window.renameDialog();
        cuts << check(rename, QStringLiteral("rename"));
        QVERIFY(rename->width() >= 320 && rename->height() >= 426);
        rename->close();

        // Two calibrations saved for serial 12345 give the calibration list more than one entry.
        QVERIFY(
            PO2Calibration::SaveCalibration(QStringLiteral("12345"), calibrationPage(100, true), 1, {1, 2}));
        QVERIFY(
            PO2Calibration::SaveCalibration(QStringLiteral("12345"), calibrationPage(200, false), 2, {1, 2}));
        TFPO2CalView *calibrations = window.po2CalView();
        calibrations->PopulatePO2List();
        cuts << check(calibrations, QStringLiteral("calibrations"));
        calibrations->close();

        // Each entry is a box title and a box text split at the first '|'; the second text keeps
        // its CRLF line break.
        for (const char *text :
             {"Data base rebuilding|The data base is currently rebuilding.  Try again in a few "
              "seconds.",
              "Dive time summary|Total dives:  2\r\nTotal time:  25h:18min"}) {
            const QString t = QString::fromLatin1(text);
            QMessageBox box(QMessageBox::Information, t.section(u'|', 0, 0), t.section(u'|', 1),
                            QMessageBox::Ok);
            cuts << check(&box, QStringLiteral("box"));
        }
        QVERIFY2(cuts.isEmpty(), qPrintable(cuts.join(u'\n')));
    }
};

int main(int argc, char *argv[])
{
    // Times and numbers as an English (US) user sees them: the longest of the usual forms.
    qputenv("LC_ALL", "en_US.UTF-8");
    // LC_ALL is set before the application object is built, so the locale Qt reads at start is
    // English (US).
    QApplication app(argc, argv);
    WindowTextFitTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "WindowTextFitTest.moc"
