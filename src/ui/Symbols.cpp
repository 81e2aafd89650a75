#include "Symbols.h"

#include <QPainterPathStroker>
#include <QSizeF>
#include <QtMath>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <map>
#include <mutex>
#include <utility>

namespace {

// Every measure below is in ems: 1 is the point size, x grows rightwards and y downwards.
// Outlines are built at `workScale` units per em, where the curve flattening of the stroker
// and of the simplifier (fixed distances in path units) stays well under a tenth of a pixel
// at the largest sizes shown, then scaled to the requested size in one exact linear step.
constexpr qreal workScale = 256;

// Line width of the stroked glyphs by font weight, interpolated in between. Their centre
// lines are laid out for the regular width, which gives the sizes below; other weights make
// the lines grow or shrink about them, as a pen of another width would.
constexpr qreal regularLine = 0.075;
struct WeightedWidth {
    int weight;
    qreal width;
};
constexpr std::array<WeightedWidth, 9> lineWidths{{
    {QFont::Thin, 0.040},
    {QFont::ExtraLight, 0.050},
    {QFont::Light, 0.060},
    {QFont::Normal, regularLine},
    {QFont::Medium, 0.085},
    {QFont::DemiBold, 0.095},
    {QFont::Bold, 0.110},
    {QFont::ExtraBold, 0.125},
    {QFont::Black, 0.140},
}};

// play.fill: a right-pointing triangle.
constexpr qreal playHeight = 0.78;
constexpr qreal playWidth = 0.70;
constexpr qreal playCornerRadius = 0.07;

// pause.fill: two upright bars.
constexpr qreal pauseHeight = 0.74;
constexpr qreal pauseBarWidth = 0.2;
constexpr qreal pauseGap = 0.16;
constexpr qreal pauseCornerRadius = 0.06;

// forward.fill and backward.fill: two triangles in a row, the tip of the first just reaching
// into the base of the second.
constexpr qreal skipWidth = 1.2;
constexpr qreal skipHeight = 0.62;
constexpr qreal skipOverlap = 0.03;
constexpr qreal skipCornerRadius = 0.055;

// Arrow heads of the stroked glyphs: open chevrons whose arms leave the tip at 45 degrees.
// Sizes are half the chevron's height.
constexpr qreal shuffleHeadSize = 0.13;
constexpr qreal repeatHeadSize = 0.13;

// shuffle: two paths that cross on their way from left to right, one broken where the other
// passes over it.
constexpr qreal shuffleWidth = 1.1;
constexpr qreal shuffleHeight = 0.8;
constexpr qreal shuffleStraightRun = 0.17;   // level run at each end of a path
constexpr qreal shuffleCurveTension = 0.42;  // of the crossing curve's width, for its handles
constexpr qreal shuffleGap = 1.5;            // in line widths, each side of the passing path
constexpr qreal shuffleGapReach = 0.16;      // radius about the crossing where the gap is cut

// repeat: a rounded loop in two halves, each ending in a head that chases the other half.
constexpr qreal repeatWidth = 1.1;
constexpr qreal repeatHeight = 0.8;
constexpr qreal repeatCornerRadius = 0.15;
constexpr qreal repeatTailStart = 0.1;   // of the loop's half height: where a half leaves its side
constexpr qreal repeatTipInset = 0.12;   // from the far side of the loop to a head's tip

// repeat.1: the repeat loop with a "1" in its middle, drawn with a lighter line so that it
// stays clear of the loop's sides.
constexpr qreal repeatOneHeight = 0.23;      // the stem's centre line, top to bottom
constexpr qreal repeatOneFlag = 0.07;        // the flag's reach to the left and down from the top
constexpr qreal repeatOneLineFactor = 0.75;  // of the line width

// arrow.up.forward: a diagonal shaft with a right-angled head.
constexpr qreal arrowSide = 0.7;
constexpr qreal arrowHeadArm = 0.46;  // of the glyph's side

// music.note: an eighth note.
constexpr qreal noteHeadRadiusX = 0.17;
constexpr qreal noteHeadRadiusY = 0.12;
constexpr qreal noteHeadTilt = -22;          // degrees
constexpr qreal noteHeight = 0.85;           // from the head's bottom to the stem's top
constexpr qreal noteStemWidthFactor = 1.15;  // of the line width
constexpr qreal noteFlagRoot = 0.2;          // how far down the stem the flag holds on
// The flag's edges from the stem's top right corner, each a cubic's two control points and
// end: a swelling curve out to its tip (0.27 right, 0.44 down), then a hollow one back.
constexpr std::array<QPointF, 3> noteFlagOuter{{{0, 0.1}, {0.31, 0.14}, {0.27, 0.44}}};
constexpr std::array<QPointF, 3> noteFlagInner{{{0.25, 0.3}, {0.04, noteFlagRoot}, {0, noteFlagRoot}}};

// Weights lighter than Thin or heavier than Black draw like those.
int clampedWeight(QFont::Weight weight)
{
    return std::clamp(static_cast<int>(weight), lineWidths.front().weight, lineWidths.back().weight);
}

qreal lineWidth(int weight)
{
    const qreal w = weight;
    for (std::size_t i = 1; i < lineWidths.size(); ++i) {
        const WeightedWidth& low = lineWidths[i - 1];
        const WeightedWidth& high = lineWidths[i];
        if (w <= high.weight)
            return low.width + (w - low.weight) / (high.weight - low.weight) * (high.width - low.width);
    }
    return lineWidths.back().width;
}

QPointF unit(QPointF v)
{
    const qreal length = std::hypot(v.x(), v.y());
    return length > 0 ? v / length : QPointF();
}

qreal distance(QPointF a, QPointF b)
{
    return std::hypot(b.x() - a.x(), b.y() - a.y());
}

QPainterPath toWork(const QPainterPath& ems)
{
    return QTransform::fromScale(workScale, workScale).map(ems);
}

// The outline of a centre line (in ems) drawn `width` ems wide with round ends and joins.
QPainterPath stroked(const QPainterPath& centreLine, qreal width)
{
    QPainterPathStroker stroker;
    stroker.setWidth(width * workScale);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(toWork(centreLine));
}

// A closed polygon (in ems) with each corner replaced by a circular arc of `radius` tangent to
// both edges, or a smaller one where the edges are too short.
QPainterPath roundedPolygon(std::initializer_list<QPointF> corners, qreal radius)
{
    const QPointF* points = corners.begin();
    const std::size_t count = corners.size();
    QPainterPath path;
    for (std::size_t i = 0; i < count; ++i) {
        const QPointF before = points[(i + count - 1) % count];
        const QPointF corner = points[i];
        const QPointF after = points[(i + 1) % count];
        const QPointF in = unit(corner - before);
        const QPointF out = unit(after - corner);
        const qreal turn = std::acos(std::clamp(QPointF::dotProduct(in, out), qreal(-1), qreal(1)));
        const qreal tangent = std::min(
            {radius * std::tan(turn / 2), distance(before, corner) / 2, distance(corner, after) / 2});
        const QPointF start = corner - in * tangent;
        if (i == 0)
            path.moveTo(start);
        else
            path.lineTo(start);
        if (turn < 1e-6)
            continue;
        // Control points of a cubic close to the arc: 4/3 tan(turn / 4) radii along the tangents.
        const qreal handle = tangent / std::tan(turn / 2) * 4 / 3 * std::tan(turn / 4);
        const QPointF end = corner + out * tangent;
        path.cubicTo(start + in * handle, end - out * handle, end);
    }
    path.closeSubpath();
    return path;
}

// `path` stretched or shrunk about its centre so that its bounding box has `size`.
QPainterPath fitted(const QPainterPath& path, QSizeF size)
{
    const QRectF box = path.boundingRect();
    QTransform fit;
    fit.translate(box.center().x(), box.center().y());
    fit.scale(size.width() / box.width(), size.height() / box.height());
    fit.translate(-box.center().x(), -box.center().y());
    return fit.map(path);
}

// A right-pointing triangle with corners rounded by about `radius`, spanning `box` exactly.
QPainterPath roundedTriangle(const QRectF& box, qreal radius)
{
    const QPainterPath rounded = roundedPolygon(
        {box.topLeft(), QPointF(box.right(), box.center().y()), box.bottomLeft()}, radius);
    return fitted(rounded, box.size());
}

// An open arrow head (in ems) with its tip at `tip`, pointing along `direction`: two arms of
// `size` ems across and along, leaving the tip at 45 degrees.
void addChevron(QPainterPath& path, QPointF tip, QPointF direction, qreal size)
{
    const QPointF along = unit(direction) * size;
    const QPointF across(-along.y(), along.x());
    path.moveTo(tip - along + across);
    path.lineTo(tip);
    path.lineTo(tip - along - across);
}

QPainterPath playFill(qreal)
{
    return toWork(roundedTriangle(QRectF(-playWidth / 2, -playHeight / 2, playWidth, playHeight), playCornerRadius));
}

QPainterPath pauseFill(qreal)
{
    QPainterPath bars;
    const qreal left = -(pauseBarWidth + pauseGap / 2);
    for (const qreal x : {left, pauseGap / 2}) {
        bars.addRoundedRect(QRectF(x, -pauseHeight / 2, pauseBarWidth, pauseHeight), pauseCornerRadius,
                            pauseCornerRadius);
    }
    return toWork(bars);
}

QPainterPath forwardFill(qreal)
{
    const qreal triangleWidth = (skipWidth + skipOverlap) / 2;
    const QRectF first(-skipWidth / 2, -skipHeight / 2, triangleWidth, skipHeight);
    const QPainterPath near = roundedTriangle(first, skipCornerRadius);
    const QPainterPath far = roundedTriangle(first.translated(triangleWidth - skipOverlap, 0), skipCornerRadius);
    return toWork(near).united(toWork(far));
}

QPainterPath backwardFill(qreal width)
{
    return QTransform::fromScale(-1, 1).map(forwardFill(width));
}

QPainterPath shuffle(qreal width)
{
    // Centre lines are inset by half a regular line: round ends reach the box at that weight.
    const qreal right = (shuffleWidth - regularLine) / 2;
    const qreal level = (shuffleHeight - regularLine) / 2 - shuffleHeadSize;
    const qreal curveStart = -right + shuffleStraightRun;
    const qreal curveEnd = right - shuffleStraightRun;
    const qreal handle = (curveEnd - curveStart) * shuffleCurveTension;

    auto path = [&](qreal fromY) {
        QPainterPath line;
        line.moveTo(-right, fromY);
        line.lineTo(curveStart, fromY);
        line.cubicTo(curveStart + handle, fromY, curveEnd - handle, -fromY, curveEnd, -fromY);
        line.lineTo(right, -fromY);
        addChevron(line, QPointF(right, -fromY), QPointF(1, 0), shuffleHeadSize);
        return line;
    };
    const QPainterPath over = path(level);    // rising from the lower left
    const QPainterPath under = path(-level);  // falling from the upper left

    // The gap: the passing path drawn wider, near the crossing only.
    QPainterPath crossing;
    crossing.addEllipse(QPointF(), shuffleGapReach, shuffleGapReach);
    const QPainterPath gap = stroked(over, width * (1 + 2 * shuffleGap)).intersected(toWork(crossing));
    return stroked(under, width).subtracted(gap).united(stroked(over, width));
}

QPainterPath repeat(qreal width)
{
    const qreal right = (repeatWidth - regularLine) / 2;
    const qreal bottom = (repeatHeight - regularLine) / 2 - repeatHeadSize;
    const qreal radius = std::min(repeatCornerRadius, bottom);
    const qreal tip = right - repeatTipInset;

    // The upper half; the lower one is the same turned half a turn.
    QPainterPath half;
    half.moveTo(-right, bottom * repeatTailStart);
    half.lineTo(-right, -bottom + radius);
    half.arcTo(QRectF(-right, -bottom, 2 * radius, 2 * radius), 180, -90);
    half.lineTo(tip, -bottom);
    addChevron(half, QPointF(tip, -bottom), QPointF(1, 0), repeatHeadSize);

    QPainterPath both = half;
    both.addPath(QTransform().rotate(180).map(half));
    return stroked(both, width);
}

QPainterPath repeatOne(qreal width)
{
    // The stem sits half the flag's reach right of the centre, so that the figure is centred.
    const qreal top = -repeatOneHeight / 2;
    const qreal stem = repeatOneFlag / 2;
    QPainterPath one;
    one.moveTo(stem - repeatOneFlag, top + repeatOneFlag);
    one.lineTo(stem, top);
    one.lineTo(stem, -top);
    return repeat(width).united(stroked(one, width * repeatOneLineFactor));
}

QPainterPath arrowUpForward(qreal width)
{
    const qreal reach = (arrowSide - regularLine) / 2;
    const qreal arm = arrowSide * arrowHeadArm;
    QPainterPath arrow;
    arrow.moveTo(-reach, reach);
    arrow.lineTo(reach, -reach);
    arrow.moveTo(reach - arm, -reach);
    arrow.lineTo(reach, -reach);
    arrow.lineTo(reach, -reach + arm);
    return stroked(arrow, width);
}

QPainterPath musicNote(qreal width)
{
    // The head, centred on the origin.
    QPainterPath head;
    head.addEllipse(QPointF(), noteHeadRadiusX, noteHeadRadiusY);
    head = QTransform().rotate(noteHeadTilt).map(head);
    const QRectF headBox = head.boundingRect();

    // The stem rises from the head's rightmost point, tangent to it there. That point, on the
    // ellipse (rx cos t, ry sin t) turned by the tilt, is where the turned x is largest.
    const qreal tilt = qDegreesToRadians(noteHeadTilt);
    const qreal t = std::atan2(-noteHeadRadiusY * std::sin(tilt), noteHeadRadiusX * std::cos(tilt));
    const qreal joinY = noteHeadRadiusX * std::cos(t) * std::sin(tilt) + noteHeadRadiusY * std::sin(t) * std::cos(tilt);
    const qreal stemWidth = width * noteStemWidthFactor;
    const qreal stemRight = headBox.right();
    const qreal stemLeft = stemRight - stemWidth;
    const qreal top = headBox.bottom() - noteHeight;
    QPainterPath stem;
    stem.addRect(QRectF(stemLeft, top, stemWidth, joinY - top));

    // The flag, overlapping the stem's top so that the two merge.
    const QPointF root(stemRight, top);
    QPainterPath flag;
    flag.moveTo(stemLeft, top);
    flag.lineTo(root);
    flag.cubicTo(root + noteFlagOuter[0], root + noteFlagOuter[1], root + noteFlagOuter[2]);
    flag.cubicTo(root + noteFlagInner[0], root + noteFlagInner[1], root + noteFlagInner[2]);
    flag.lineTo(stemLeft, top + noteFlagRoot);
    flag.closeSubpath();

    return toWork(head).united(toWork(stem)).united(toWork(flag));
}

struct Builder {
    QStringView name;
    QPainterPath (*build)(qreal line);  // given the line width in ems; in work units, anywhere
};

constexpr std::array<Builder, 9> builders{{
    {u"shuffle", shuffle},
    {u"backward.fill", backwardFill},
    {u"play.fill", playFill},
    {u"pause.fill", pauseFill},
    {u"forward.fill", forwardFill},
    {u"repeat", repeat},
    {u"repeat.1", repeatOne},
    {u"arrow.up.forward", arrowUpForward},
    {u"music.note", musicNote},
}};

const Builder* find(QStringView name)
{
    const auto found = std::find_if(builders.begin(), builders.end(), [&](const Builder& b) { return b.name == name; });
    return found == builders.end() ? nullptr : &*found;
}

// The outline at work scale with its box centred on the origin. Making one takes up to a few
// milliseconds and scaling it a few microseconds, so each is kept once made; a program uses
// a handful of weights.
QPainterPath centredOutline(const Builder& builder, int weight)
{
    static std::mutex mutex;
    static std::map<std::pair<const Builder*, int>, QPainterPath> made;
    const std::scoped_lock lock(mutex);
    const auto [entry, added] = made.try_emplace({&builder, weight});
    QPainterPath& outline = entry->second;
    if (added) {
        outline = builder.build(lineWidth(weight));
        outline.setFillRule(Qt::WindingFill);
        outline = outline.simplified();
        outline.translate(-outline.boundingRect().center());
    }
    return outline;
}

}  // namespace

namespace Symbols {

bool contains(QStringView name)
{
    return find(name) != nullptr;
}

QPainterPath glyph(QStringView name, qreal pointSize, QFont::Weight weight)
{
    const Builder* builder = find(name);
    if (builder == nullptr || !std::isfinite(pointSize) || pointSize <= 0)
        return {};
    const qreal scale = pointSize / workScale;
    QPainterPath outline = QTransform::fromScale(scale, scale).map(centredOutline(*builder, clampedWeight(weight)));
    outline.setFillRule(Qt::WindingFill);
    return outline;
}

}  // namespace Symbols
