// Draws the program's pictures. Each one is painted in its own logical coordinates
// (16 or 32 units square, lines on half units so they stay sharp) into a plain and a
// double-resolution pixmap, and kept for the rest of the run.
#include "ControlPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <array>
#include <initializer_list>

namespace controls {

namespace {

using Draw = void (*)(QPainter &);

// Round caps and joins soften the ends of short strokes; at the default width of one unit, a line
// on a half unit covers exactly one pixel row or column at ratio 1.
QPen outline(const QColor &color, qreal width = 1.0)
{
    return QPen(color, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QLinearGradient vertical(qreal top, qreal bottom, const QColor &upper, const QColor &lower)
{
    // x stays 0 at both ends, so the colour changes only from top to bottom, in the picture's
    // logical units.
    QLinearGradient gradient(0, top, 0, bottom);
    gradient.setColorAt(0, upper);
    gradient.setColorAt(1, lower);
    return gradient;
}

// Draws the same picture twice: once at ratio 1 into a size-by-size pixmap, and once at ratio 2
// into one twice as large, whose device pixel ratio lets draw keep the same logical coordinates. A
// size of 16 gives 16x16 and 32x32 pixels.
QIcon makeIcon(Draw draw, int size)
{
    QIcon icon;
    for (const qreal ratio : {1.0, 2.0}) {
        QPixmap pixmap(QSize(size, size) * ratio);
        pixmap.setDevicePixelRatio(ratio);
        // Transparent, so whatever draw leaves unpainted shows the background.
        pixmap.fill(Qt::transparent);
        {
            QPainter painter(&pixmap);
            painter.setRenderHint(QPainter::Antialiasing);
            draw(painter);
        }
        // The same pixmap serves the selected state, so a selection shows the picture as drawn
        // instead of a pixmap the style derives from it.
        icon.addPixmap(pixmap, QIcon::Normal);
        icon.addPixmap(pixmap, QIcon::Selected);
    }
    return icon;
}

// A closed outline through `corners`, in order.
QPainterPath closedPath(std::initializer_list<QPointF> corners)
{
    QPainterPath path;
    path.addPolygon(QPolygonF(corners));
    // Joins the last corner back to the first, so the pen also draws that side.
    path.closeSubpath();
    return path;
}

// --- tree pictures, 16 x 16 ---

const QColor folderOutline(150, 105, 30);

void folderBack(QPainter &p, const QColor &upper, const QColor &lower)
{
    // The tab spans y 2.5 to 4.5 on top of the body; the body is drawn after it, so its top edge
    // lies over the tab's bottom edge.
    const QPainterPath tab = closedPath({{1.5, 4.5}, {1.5, 2.5}, {6.0, 2.5}, {7.5, 4.5}});
    p.setPen(outline(folderOutline));
    p.setBrush(lower);
    p.drawPath(tab);
    p.setBrush(vertical(4.5, 13.5, upper, lower));
    p.drawRect(QRectF(1.5, 4.5, 13, 9));
}

void drawClosedFolder(QPainter &p)
{
    folderBack(p, QColor(252, 226, 140), QColor(236, 188, 76));
    p.setPen(outline(QColor(255, 255, 255, 150)));
    // A light, half-transparent line one unit under the top edge.
    p.drawLine(QPointF(2.5, 5.5), QPointF(13.5, 5.5));
}

void drawOpenFolder(QPainter &p)
{
    folderBack(p, QColor(226, 178, 70), QColor(200, 148, 48));
    p.setPen(outline(QColor(130, 130, 130)));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(3.5, 3.5, 9, 5));
    // The front flap is drawn last and covers the lower part of the white sheet; the sheet shows
    // above the flap between y 3.5 and 7.5.
    const QPainterPath flap = closedPath({{4.0, 7.5}, {15.5, 7.5}, {13.0, 13.5}, {1.5, 13.5}});
    p.setPen(outline(folderOutline));
    p.setBrush(vertical(7.5, 13.5, QColor(255, 236, 168), QColor(244, 204, 98)));
    p.drawPath(flap);
}

void drawRoot(QPainter &p)
{
    // The chimney comes first, so the roof drawn afterwards hides its lower end: at x 11.5 the
    // right slope is near y 4.8, above the chimney's foot at 6.5.
    p.setPen(outline(QColor(110, 45, 30)));
    p.setBrush(QColor(150, 70, 45));
    p.drawRect(QRectF(10.5, 2.5, 2, 4));
    p.setPen(outline(QColor(125, 95, 55)));
    p.setBrush(QColor(244, 234, 206));
    p.drawRect(QRectF(3.5, 7.5, 9, 7));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(140, 90, 45));
    p.drawRect(QRectF(6.5, 9.5, 3, 5));
    const QPainterPath roof = closedPath({{0.5, 8.5}, {8.0, 1.5}, {15.5, 8.5}});
    p.setPen(outline(QColor(125, 35, 24)));
    p.setBrush(vertical(1.5, 8.5, QColor(226, 92, 70), QColor(190, 58, 40)));
    p.drawPath(roof);
}

void page(QPainter &p, qreal right, qreal bottom, int lines)
{
    // The top-right corner is cut 3 units in from the right and down to y 4.5, for a folded
    // corner.
    const QPainterPath sheet = closedPath({{2.5, 1.5}, {right - 3, 1.5}, {right, 4.5}, {right, bottom}, {2.5, bottom}});
    p.setPen(outline(QColor(110, 110, 110)));
    p.setBrush(Qt::white);
    p.drawPath(sheet);
    p.setBrush(QColor(215, 215, 215));
    p.drawPolygon(QPolygonF({QPointF(right - 3, 1.5), QPointF(right - 3, 4.5), QPointF(right, 4.5)}));
    p.setPen(outline(QColor(140, 165, 205)));
    // Ruled lines are spaced 2 units apart from y 6.5: drawPage's four lines fall at 6.5, 8.5,
    // 10.5 and 12.5, above its bottom at 14.5.
    for (int i = 0; i < lines; ++i)
        p.drawLine(QPointF(4.5, 6.5 + 2 * i), QPointF(right - 2, 6.5 + 2 * i));
}

void drawPage(QPainter &p)
{
    page(p, 13.5, 14.5, 4);
}

// --- module pictures, 32 x 32 ---

// A person: a round head over a body whose shoulders curve up between `left` and
// `right`, from `shoulders` to `top`, standing on `bottom`.
void person(QPainter &p, QPointF head, qreal radius, qreal left, qreal right, qreal shoulders, qreal top, qreal bottom)
{
    p.drawEllipse(head, radius, radius);
    QPainterPath body;
    // The body rises straight from bottom to shoulders on each side, with a curve across whose two
    // control points sit at height top.
    body.moveTo(left, bottom);
    body.lineTo(left, shoulders);
    body.cubicTo(left, top, right, top, right, shoulders);
    body.lineTo(right, bottom);
    body.closeSubpath();
    p.drawPath(body);
}

void drawContacts(QPainter &p)
{
    // The rear figure is drawn first, without an outline; the front figure's white outline, 1.5
    // wide, separates the two where they overlap.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 160, 215));
    person(p, QPointF(21.5, 8.5), 4.5, 13.5, 29.5, 21.5, 15.5, 27.5); // the one behind
    p.setPen(outline(Qt::white, 1.5));
    p.setBrush(QColor(40, 100, 180));
    person(p, QPointF(12.0, 10.5), 5.5, 2.5, 21.5, 24.5, 17.0, 30.0);
}

void drawWork(QPainter &p)
{
    p.setPen(outline(QColor(110, 74, 32)));
    p.setBrush(vertical(3.5, 30.5, QColor(196, 140, 74), QColor(160, 108, 48)));
    p.drawRoundedRect(QRectF(5.5, 3.5, 21, 27), 2, 2);
    p.setPen(outline(QColor(150, 150, 150)));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(8.5, 7.5, 15, 21));
    p.setPen(outline(QColor(90, 90, 90)));
    p.setBrush(vertical(1.5, 6.5, QColor(215, 215, 215), QColor(160, 160, 160)));
    p.drawRoundedRect(QRectF(11.5, 1.5, 9, 5), 1.5, 1.5);
    for (int row = 0; row < 3; ++row) {
        // Rows sit at y 12.5, 18.5 and 24.5; each has a box 4 units square centred on y and a grey
        // line to its right.
        const qreal y = 12.5 + 6 * row;
        p.setPen(outline(QColor(90, 90, 90)));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(10.5, y - 2, 4, 4));
        p.setPen(outline(QColor(130, 130, 130), 1.5));
        p.drawLine(QPointF(16.5, y), QPointF(21.5, y));
        // Only the first two boxes get a green tick; the third stays empty.
        if (row < 2) {
            p.setPen(outline(QColor(40, 150, 60), 1.8));
            p.drawPolyline(QPolygonF({QPointF(11.0, y - 0.5), QPointF(12.5, y + 1.5), QPointF(15.5, y - 3.5)}));
        }
    }
}

void drawMemos(QPainter &p)
{
    const QColor edge(140, 79, 18);
    p.setPen(outline(edge));
    p.setBrush(vertical(2.5, 29.5, QColor(238, 150, 62), QColor(208, 118, 36)));
    p.drawRoundedRect(QRectF(7.5, 2.5, 20, 27), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(180, 96, 26));
    // The darker spine strip has no outline and sits just inside the cover's left edge.
    p.drawRect(QRectF(8.0, 3.0, 3.5, 26));
    p.setPen(outline(edge));
    p.setBrush(QColor(255, 246, 220));
    p.drawRect(QRectF(14.5, 7.5, 10, 7));
    p.drawLine(QPointF(16.5, 10.0), QPointF(22.5, 10.0));
    p.drawLine(QPointF(16.5, 12.5), QPointF(21.0, 12.5));
    p.setPen(outline(QColor(80, 80, 80)));
    p.setBrush(QColor(210, 210, 210));
    // Five rings run down the spine at y 4.5, 9.5, 14.5, 19.5 and 24.5. They are drawn last, so
    // they cross the cover's edge.
    for (int ring = 0; ring < 5; ++ring)
        p.drawRoundedRect(QRectF(4.5, 4.5 + 5 * ring, 6, 2.5), 1.2, 1.2);
}

void drawBackup(QPainter &p)
{
    const QColor edge(122, 85, 40);
    p.setPen(outline(edge));
    p.setBrush(vertical(14.5, 29.5, QColor(214, 168, 104), QColor(190, 140, 78)));
    p.drawRect(QRectF(4.5, 14.5, 23, 15));
    p.setBrush(QColor(181, 132, 69));
    p.drawRect(QRectF(3.5, 10.5, 25, 5));
    p.setPen(Qt::NoPen);
    p.setBrush(edge);
    p.drawRoundedRect(QRectF(12.5, 19.5, 7, 4), 1, 1);
    // The green arrow points down, with its tip at (16, 14.5) inside the lid. It is drawn last, so
    // it stays above the box.
    const QPainterPath arrow =
        closedPath({{13.5, 1.5}, {18.5, 1.5}, {18.5, 7.5}, {22.5, 7.5}, {16.0, 14.5}, {9.5, 7.5}, {13.5, 7.5}});
    p.setPen(outline(QColor(30, 110, 40)));
    p.setBrush(vertical(1.5, 14.5, QColor(90, 196, 100), QColor(40, 150, 60)));
    p.drawPath(arrow);
}

// A contact card between two arrows: cards in and out.
void drawExchange(QPainter &p)
{
    const QColor edge(60, 90, 140);
    p.setPen(outline(edge));
    p.setBrush(vertical(6.5, 25.5, QColor(250, 250, 252), QColor(222, 228, 240)));
    p.drawRoundedRect(QRectF(8.5, 6.5, 15, 19), 2, 2);
    p.setBrush(QColor(90, 130, 200));
    p.drawEllipse(QPointF(16.0, 12.5), 3, 3);
    p.drawRoundedRect(QRectF(11.5, 17.5, 9, 4), 2, 2);
    p.setPen(outline(QColor(30, 110, 40)));
    p.setBrush(vertical(24.5, 30.5, QColor(90, 196, 100), QColor(40, 150, 60)));
    // The green arrow's tip is at the left, at (2.5, 27.5) below the card; the orange arrow's tip
    // is at the right, at (29.5, 4.0) above it.
    p.drawPath(closedPath({{2.5, 27.5}, {8.5, 23.5}, {8.5, 25.5}, {14.5, 25.5}, {14.5, 29.5}, {8.5, 29.5}, {8.5, 31.5}}));
    p.setPen(outline(QColor(150, 80, 20)));
    p.setBrush(vertical(0.5, 7.5, QColor(250, 180, 90), QColor(220, 130, 40)));
    p.drawPath(closedPath({{29.5, 4.0}, {23.5, 0.5}, {23.5, 2.0}, {17.5, 2.0}, {17.5, 6.0}, {23.5, 6.0}, {23.5, 7.5}}));
}

// --- small toolbar pictures, 16 x 16 ---

void drawNew(QPainter &p)
{
    page(p, 12.5, 14.5, 3);
    p.setPen(outline(QColor(30, 110, 40)));
    p.setBrush(QColor(50, 160, 70));
    // A green badge with a white plus, over the page's lower right corner.
    p.drawEllipse(QPointF(11.5, 11.5), 4, 4);
    p.setPen(outline(Qt::white, 1.5));
    p.drawLine(QPointF(11.5, 9.0), QPointF(11.5, 14.0));
    p.drawLine(QPointF(9.0, 11.5), QPointF(14.0, 11.5));
}

void drawDelete(QPainter &p)
{
    const QColor edge(70, 70, 70);
    p.setPen(outline(edge));
    p.setBrush(Qt::NoBrush);
    // The lid handle, then the lid, then the tapering bin body with three ribs.
    p.drawRect(QRectF(6.5, 1.5, 3, 2));
    p.setBrush(QColor(150, 150, 150));
    p.drawRect(QRectF(2.5, 3.5, 11, 2));
    const QPainterPath bin = closedPath({{3.5, 5.5}, {12.5, 5.5}, {11.5, 14.5}, {4.5, 14.5}});
    p.setBrush(vertical(5.5, 14.5, QColor(215, 215, 215), QColor(170, 170, 170)));
    p.drawPath(bin);
    for (const qreal x : {6.5, 8.0, 9.5})
        p.drawLine(QPointF(x, 7.5), QPointF(x, 12.5));
}

void drawSave(QPainter &p)
{
    p.setPen(outline(QColor(25, 65, 120)));
    p.setBrush(QColor(45, 105, 180));
    p.drawRoundedRect(QRectF(1.5, 1.5, 13, 13), 1, 1);
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    // The white top plate with its dark slot, and the grey plate at the bottom, are filled without
    // an outline.
    p.drawRect(QRectF(4.0, 2.0, 8, 5));
    p.setBrush(QColor(25, 65, 120));
    p.drawRect(QRectF(9.5, 2.5, 1.5, 3.5));
    p.setBrush(QColor(220, 220, 220));
    p.drawRect(QRectF(4.0, 9.5, 8, 5));
}

void drawClose(QPainter &p)
{
    p.setPen(outline(QColor(140, 30, 22)));
    p.setBrush(vertical(1.5, 14.5, QColor(236, 90, 74), QColor(200, 50, 38)));
    p.drawEllipse(QPointF(8.0, 8.0), 6.5, 6.5);
    p.setPen(outline(Qt::white, 2.0));
    // Two white strokes, 2 units wide, make a cross centred on (8, 8).
    p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 10.5));
    p.drawLine(QPointF(10.5, 5.5), QPointF(5.5, 10.5));
}

void drawSearch(QPainter &p)
{
    p.setPen(outline(QColor(140, 79, 18), 3.0));
    // The handle is drawn before the lens, so the lens covers its inner end.
    p.drawLine(QPointF(10.5, 10.5), QPointF(14.5, 14.5));
    p.setPen(outline(QColor(60, 60, 60), 1.6));
    p.setBrush(QColor(205, 230, 250));
    p.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
}

template <size_t N>
QIcon cached(std::array<QIcon, N> &cache, const std::array<Draw, N> &draws, size_t i, int size)
{
    // A null icon marks a picture not drawn yet: the first request draws it, and later requests
    // return the stored icon. at() throws std::out_of_range for an index of N or more.
    if (cache.at(i).isNull())
        cache.at(i) = makeIcon(draws.at(i), size);
    return cache.at(i);
}

} // namespace

QIcon treeIcon(int imageIndex)
{
    // An index outside the tree pictures gives a null icon. Inside, the index picks by position: 0
    // open folder, 1 closed folder, 2 root, 3 page.
    if (imageIndex < 0 || imageIndex >= kTreePictureCount)
        return {};
    static const std::array<Draw, kTreePictureCount> draws = {drawOpenFolder, drawClosedFolder, drawRoot, drawPage};
    static std::array<QIcon, kTreePictureCount> icons;
    return cached(icons, draws, size_t(imageIndex), kTreePictureSize);
}

QIcon modulePicture(ModulePicture picture)
{
    // Picks by the enum's numeric value: 0 people, 1 clipboard, 2 notebook, 3 box with arrow, 4
    // card with two arrows.
    static const std::array<Draw, 5> draws = {drawContacts, drawWork, drawMemos, drawBackup, drawExchange};
    static std::array<QIcon, 5> icons;
    return cached(icons, draws, size_t(picture), kModulePictureSize);
}

QIcon toolPicture(ToolPicture picture)
{
    // Picks by the enum's numeric value: 0 new, 1 delete, 2 save, 3 close, 4 search.
    static const std::array<Draw, 5> draws = {drawNew, drawDelete, drawSave, drawClose, drawSearch};
    static std::array<QIcon, 5> icons;
    return cached(icons, draws, size_t(picture), kToolPictureSize);
}

QStringList songFamilies()
{
    // SimSun and 宋体 are the English and Chinese names of the same font; two further serif CJK
    // families follow, in this order.
    return {QStringLiteral("SimSun"), QStringLiteral("宋体"), QStringLiteral("Noto Serif CJK SC"),
            QStringLiteral("AR PL UMing CN")};
}

} // namespace controls
