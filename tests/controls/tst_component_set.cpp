// The main window's smaller controls: the large toolbar button (fixed size, picture
// above caption), the status bar (fixed panes from the left, the link pane's click),
// the LED banner (its dot colours fill the panel, the label lets them show through)
// and the month calendar's day signal.
#include "controls/ControlPictures.h"
#include "controls/LargeToolButton.h"
#include "controls/LedBanner.h"
#include "controls/MonthCalendar.h"
#include "controls/PanedStatusBar.h"

#include <QLabel>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

using namespace controls;

namespace {

const QColor grey(128, 128, 128);
const QColor lit(230, 210, 140);
const QColor unlit(57, 43, 32);

// The font the main window gives its controls: the Song face at 12 pixels.
QFont windowFont()
{
    QFont font;
    font.setFamilies(songFamilies());
    font.setPixelSize(12);
    return font;
}

// Where the picture's opaque pixels all appear unchanged in `shot`; null when nowhere.
QRect find(const QImage &shot, const QImage &picture)
{
    // Every top-left offset where the whole picture fits inside the shot is tried, top row first
    // and then left to right, and the first match wins. For example, a 10x10 picture in a 78x65
    // shot gives 69 by 56 offsets. Picture pixels with alpha below 255 match anything, so only
    // fully opaque pixels must agree.
    for (int y = 0; y + picture.height() <= shot.height(); ++y) {
        for (int x = 0; x + picture.width() <= shot.width(); ++x) {
            bool all = true;
            for (int py = 0; all && py < picture.height(); ++py) {
                for (int px = 0; all && px < picture.width(); ++px) {
                    const QRgb want = picture.pixel(px, py);
                    // Masking with 0xffffff drops the alpha byte of both QRgb values, so only red,
                    // green and blue are compared.
                    all = qAlpha(want) < 255 || (shot.pixel(x + px, y + py) & 0xffffff) == (want & 0xffffff);
                }
            }
            if (all)
                return QRect(QPoint(x, y), picture.size());
        }
    }
    // A default QRect is invalid, and largeButton checks that with isValid().
    return {};
}

QImage argb(const QPixmap &pixmap)
{
    // Converting to ARGB32 gives both images the same format whatever grab produced, so their
    // pixel() values can be compared directly.
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
}

bool isDark(const QColor &colour)
{
    // Lightness runs from 0 to 255; below 100 counts as caption ink in largeButton.
    return colour.lightness() < 100;
}

bool isBlue(const QColor &colour)
{
    // The thresholds accept only strongly blue pixels, so a dark grey or black caption never
    // counts as the link colour.
    return colour.blue() > 180 && colour.red() < 90 && colour.green() < 90;
}

bool isYellow(const QColor &colour)
{
    // Red and green must both be high and blue low, so neither the lit dot colour nor the grey
    // background passes.
    return colour.red() > 200 && colour.green() > 200 && colour.blue() < 90;
}

// The cell of the calendar's day grid that shows `day` of the month on show.
QPoint dayCell(QTableView *days, int day)
{
    const QAbstractItemModel *model = days->model();
    // Row 0 is skipped and only rows from 1 on are searched. The first cell whose value equals the
    // day wins.
    for (int row = 1; row < model->rowCount(); ++row) {
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            // visualRect is in viewport coordinates, which is why calendarDay sends its click to
            // the table's viewport.
            if (model->data(index).toInt() == day)
                return days->visualRect(index).center();
        }
    }
    // The result (-1, -1) means no cell was found, and calendarDay rejects it by checking x >= 0.
    return {-1, -1};
}

// Selects how calendarDay changes the date: by calling setSelectedDate, or by a left click on the
// day grid.
enum class Action { SetDate, Click };

} // namespace

class ComponentSetTest : public QObject {
    Q_OBJECT

private slots:
    void largeButton_data();
    void largeButton();
    void statusPanes_data();
    void statusPanes();
    void linkPane_data();
    void linkPane();
    void ledColours_data();
    void ledColours();
    void ledLabel();
    void calendarDay_data();
    void calendarDay();
};

void ComponentSetTest::largeButton_data()
{
    QTest::addColumn<ModulePicture>("picture");
    QTest::addColumn<QString>("caption");

    QTest::newRow("contacts") << ModulePicture::Contacts << "人脉资料";
    QTest::newRow("work") << ModulePicture::Work << "工作安排";
    QTest::newRow("memos") << ModulePicture::Memos << "备忘录";
    QTest::newRow("backup") << ModulePicture::Backup << "备份还原";
}

void ComponentSetTest::largeButton()
{
    QFETCH(ModulePicture, picture);
    QFETCH(QString, caption);

    // A layout that would stretch an ordinary button to its full width and height.
    QWidget panel;
    panel.setFont(windowFont());
    // The panel is much larger than the button, and the stretch factor of 1 offers the button all
    // of that space. The size check below still expects exactly 78x65.
    panel.resize(200, 300);
    auto *layout = new QVBoxLayout(&panel);
    auto *button = new LargeToolButton(modulePicture(picture), caption);
    layout->addWidget(button, 1);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));

    QCOMPARE(button->size(), QSize(78, 65));
    QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
    QCOMPARE(button->text(), caption);
    // Picture and caption fit into the fixed size without being cut.
    QVERIFY2(button->sizeHint().height() <= 65 && button->sizeHint().width() <= 78,
             qPrintable(QStringLiteral("%1x%2").arg(button->sizeHint().width()).arg(button->sizeHint().height())));

    // The picture is drawn whole, centred, in the upper part; the caption below it.
    const QImage shot = argb(button->grab());
    // The picture is rendered at kModulePictureSize square and searched for in the button's grab.
    // at is invalid when no placement matches.
    const QRect at = find(shot, argb(modulePicture(picture).pixmap(QSize(kModulePictureSize, kModulePictureSize))));
    QVERIFY(at.isValid());
    // One pixel of slack allows for rounding. With a 78-wide shot the centre is 39, so the
    // picture's centre x may be 38 to 40.
    QVERIFY(qAbs(at.center().x() - shot.width() / 2) <= 1);
    // With a 65-high shot, the picture's top row must lie above y 21.
    QVERIFY(at.top() < shot.height() / 3);
    int captionPixels = 0;
    // Only rows below the picture's last row are scanned. More than 20 dark pixels there shows
    // that the caption is drawn under the picture.
    for (int y = at.bottom() + 1; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x)
            captionPixels += isDark(shot.pixelColor(x, y)) ? 1 : 0;
    }
    QVERIFY(captionPixels > 20);
}

void ComponentSetTest::statusPanes_data()
{
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<int>("link"); // which pane is the link pane; -1: none

    // These five widths add up to 1217, which fits inside the 1500-wide window, so no pane needs
    // to shrink.
    QTest::newRow("the main window's five panes") << QList<int>{201, 80, 240, 248, 448} << 2;
    QTest::newRow("one plain pane") << QList<int>{120} << -1;
    QTest::newRow("a link pane first") << QList<int>{90, 30} << 0;
}

void ComponentSetTest::statusPanes()
{
    QFETCH(QList<int>, widths);
    QFETCH(int, link);

    QWidget window;
    window.setFont(windowFont());
    auto *layout = new QVBoxLayout(&window);
    // With zero margins the bar spans the full 1500 pixels, and its panes are measured from x 0.
    layout->setContentsMargins(0, 0, 0, 0);
    // The stretch takes the spare height, so the bar keeps its own height at the bottom of the
    // window.
    layout->addStretch(1);
    auto *bar = new PanedStatusBar;
    layout->addWidget(bar);
    QList<QLabel *> panes;
    for (int i = 0; i < widths.size(); ++i) {
        const QString name = QStringLiteral("StatusPane%1").arg(i + 1);
        const QString text = QStringLiteral("版本号：%1").arg(i);
        // Pane names are numbered from 1 and the texts from 0. Only the index equal to link goes
        // through addLinkPane, and -1 never matches.
        panes.append(i == link ? bar->addLinkPane(name, widths.at(i), text) : bar->addPane(name, widths.at(i), text));
    }
    window.resize(1500, 200);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QCOMPARE(bar->height(), 19);
    QCOMPARE(bar->width(), 1500);
    // left adds up the widths so far, so each pane must start where the one before ended. In the
    // five-pane row the third pane starts at x 281.
    int left = 0;
    for (int i = 0; i < panes.size(); ++i) {
        QLabel *pane = panes.at(i);
        QCOMPARE(bar->findChild<QLabel *>(QStringLiteral("StatusPane%1").arg(i + 1)), pane);
        QCOMPARE(pane->text(), QStringLiteral("版本号：%1").arg(i));
        QCOMPARE(pane->geometry(), QRect(left, 0, widths.at(i), 19));
        // This checks both ways that a pane is a StatusLinkPane exactly when it is the link pane.
        QCOMPARE(qobject_cast<StatusLinkPane *>(pane) != nullptr, i == link);
        left += widths.at(i);
    }
}

void ComponentSetTest::linkPane_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("clicks");

    QTest::newRow("left click") << Qt::LeftButton << 1;
    QTest::newRow("right click") << Qt::RightButton << 0;
}

void ComponentSetTest::linkPane()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, clicks);

    PanedStatusBar bar;
    bar.setFont(windowFont());
    QLabel *plain = bar.addPane(QStringLiteral("StatusPane2"), 80, QStringLiteral("版本号：3.3"));
    StatusLinkPane *pane = bar.addLinkPane(QStringLiteral("StatusPane3"), 240, QStringLiteral("www.orchidvale.example"));
    bar.resize(600, 19);
    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    // The spy is made after the bar is shown, so it counts only the clicks below.
    QSignalSpy clicked(pane, &StatusLinkPane::clicked);

    QTest::mouseClick(pane, button, {}, pane->rect().center());
    // The plain pane is clicked with the same button, and the expected count still matches the
    // link row alone. So a click on the plain pane must not emit the link pane's signal.
    QTest::mouseClick(plain, button, {}, plain->rect().center());

    QCOMPARE(clicked.count(), clicks);
    QCOMPARE(pane->cursor().shape(), Qt::PointingHandCursor);
    const QImage link = pane->grab().toImage();
    const QImage version = plain->grab().toImage();
    bool linkBlue = false;
    bool versionBlue = false;
    // Both grabs are walked over the link grab's rows. The link must show at least one blue pixel
    // and the plain pane none.
    for (int y = 0; y < link.height(); ++y) {
        for (int x = 0; x < link.width(); ++x)
            linkBlue = linkBlue || isBlue(link.pixelColor(x, y));
        for (int x = 0; x < version.width(); ++x)
            versionBlue = versionBlue || isBlue(version.pixelColor(x, y));
    }
    QVERIFY(linkBlue);
    QVERIFY(!versionBlue);
}

void ComponentSetTest::ledColours_data()
{
    QTest::addColumn<QSize>("size");

    QTest::newRow("the banner, 31 high") << QSize(300, 31);
    QTest::newRow("odd width") << QSize(97, 31);
    QTest::newRow("taller") << QSize(200, 64);
    QTest::newRow("small") << QSize(40, 12);
}

void ComponentSetTest::ledColours()
{
    QFETCH(QSize, size);

    LedBanner banner;
    banner.resize(size);
    const QImage shot = banner.grab().toImage();
    // The grab must match the requested size exactly, because the edge checks below measure gaps
    // from size.
    QCOMPARE(shot.size(), size);

    // Only the three colours, no blend between them.
    QRect dots;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x) {
            const QColor colour = shot.pixelColor(x, y);
            QVERIFY2(colour == grey || colour == lit || colour == unlit,
                     qPrintable(QStringLiteral("(%1,%2) %3").arg(x).arg(y).arg(colour.name())));
            // Uniting 1x1 rectangles into an initially empty QRect gives the bounding box of every
            // non-grey pixel.
            if (colour != grey)
                dots |= QRect(x, y, 1, 1);
        }
    }
    // The dots fill the panel up to less than one dot step from every edge.
    QVERIFY(dots.left() < LedBanner::kDotPitch && dots.top() < LedBanner::kDotPitch);
    // right() and bottom() are inclusive, so these differences count the grey pixels left after
    // the last dot column and the last dot row.
    QVERIFY(size.width() - 1 - dots.right() < LedBanner::kDotPitch);
    QVERIFY(size.height() - 1 - dots.bottom() < LedBanner::kDotPitch);
    // The outer ring is lit, the inside unlit.
    for (const QPoint corner : {dots.topLeft(), dots.topRight(), dots.bottomLeft(), dots.bottomRight()})
        QCOMPARE(shot.pixelColor(corner), lit);
    // Along the top and bottom rows of the box, grey gaps between dots are allowed but no unlit
    // pixel is.
    for (int x = dots.left(); x <= dots.right(); ++x) {
        QVERIFY(shot.pixelColor(x, dots.top()) != unlit);
        QVERIFY(shot.pixelColor(x, dots.bottom()) != unlit);
    }
    const int pitch = LedBanner::kDotPitch;
    // This counts dot steps across the box. For example, if kDotPitch were 3, a box 299 wide would
    // give 100 columns.
    const int rows = (dots.height() + 1) / pitch;
    const int columns = (dots.width() + 1) / pitch;
    // One pitch in from the top-left corner lies on the next ring inward, which must already be
    // unlit, as must the dot nearest the middle.
    QCOMPARE(shot.pixelColor(dots.left() + pitch, dots.top() + pitch), unlit);
    QCOMPARE(shot.pixelColor(dots.left() + columns / 2 * pitch, dots.top() + rows / 2 * pitch), unlit);
}

void ComponentSetTest::ledLabel()
{
    LedBanner banner;
    banner.resize(400, 31);
    QLabel *label = banner.label();
    QVERIFY(label);
    QCOMPARE(label->parentWidget(), &banner);
    label->setObjectName(QStringLiteral("Label36"));
    label->setText(QStringLiteral("兰谷客户管理"));
    label->adjustSize();
    // Only x is changed. The y the banner gave the label is kept and must be 6.
    label->move(20, label->y());

    QCOMPARE(label->y(), 6);
    QVERIFY(label->font().bold());
    QCOMPARE(label->font().pixelSize(), 19);
    QCOMPARE(label->cursor().shape(), Qt::PointingHandCursor);

    // Within the label's rectangle the text is yellow and the dots show around it.
    const QImage shot = banner.grab().toImage();
    int yellow = 0;
    int dots = 0;
    // Clipping the label's rectangle to the banner keeps every pixel read inside the grab.
    const QRect area = label->geometry().intersected(banner.rect());
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor colour = shot.pixelColor(x, y);
            yellow += isYellow(colour) ? 1 : 0;
            dots += colour == unlit ? 1 : 0;
        }
    }
    QVERIFY(yellow > 50);
    // At least one eighth of the label's area must show unlit dots. So the label does not cover
    // the dots behind it with its own background.
    QVERIFY(dots > area.width() * area.height() / 8);
}

void ComponentSetTest::calendarDay_data()
{
    QTest::addColumn<Action>("action");
    QTest::addColumn<int>("day"); // of May 2024; the 15th is selected at the start
    QTest::addColumn<int>("reports");

    // Setting the date that is already selected reports nothing, but clicking the selected day
    // still reports once.
    QTest::newRow("set another day") << Action::SetDate << 16 << 1;
    QTest::newRow("set the same day") << Action::SetDate << 15 << 0;
    QTest::newRow("click another day") << Action::Click << 16 << 1;
    QTest::newRow("click the selected day") << Action::Click << 15 << 1;
}

void ComponentSetTest::calendarDay()
{
    QFETCH(Action, action);
    QFETCH(int, day);
    QFETCH(int, reports);

    MonthCalendar calendar;
    calendar.setFont(windowFont());
    // The starting date is set before the spy exists, so it is never counted.
    calendar.setSelectedDate(QDate(2024, 5, 15));
    calendar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&calendar));
    QSignalSpy changed(&calendar, &MonthCalendar::dayChanged);
    const QDate target(2024, 5, day);

    if (action == Action::SetDate) {
        calendar.setSelectedDate(target);
    } else {
        // The day grid is taken as the calendar's first QTableView child.
        auto *days = calendar.findChild<QTableView *>();
        QVERIFY(days);
        const QPoint cell = dayCell(days, day);
        QVERIFY(cell.x() >= 0);
        QTest::mouseClick(days->viewport(), Qt::LeftButton, {}, cell);
    }

    QCOMPARE(calendar.selectedDate(), target);
    QCOMPARE(changed.count(), reports);
    // Each emission must carry the target date as its first argument.
    for (const QList<QVariant> &arguments : changed)
        QCOMPARE(arguments.first().toDate(), target);
}

QTEST_MAIN(ComponentSetTest)
#include "tst_component_set.moc"
