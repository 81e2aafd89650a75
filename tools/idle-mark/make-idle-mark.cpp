// Draws resources/IdleMark.png, the mark shown faintly in the empty player: a record with a
// tone arm resting on its edge, in white on transparent at three times its 132-pixel display
// width. Only the alpha channel matters to the player. A one-off tool, not part of the build;
// from the top of the source tree:
//
//   g++ -std=c++20 -fPIC tools/idle-mark/make-idle-mark.cpp $(pkg-config --cflags --libs Qt6Gui) \
//       -o /tmp/make-idle-mark
//   QT_QPA_PLATFORM=offscreen /tmp/make-idle-mark resources/IdleMark.png

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QTransform>

#include <cstdio>

namespace {

// The design, in display pixels. Paths are built at `detail` units per display pixel so that
// the curve flattening of the path operations stays invisible at the image's density.
constexpr int width = 132;
constexpr int height = 120;
constexpr int density = 3;
constexpr qreal detail = 16;

// The record, with grooves, label and spindle hole cut out of it. The grooves are arcs that
// catch the light on opposite sides, given as radius, start angle and span in degrees
// (counter-clockwise from three o'clock).
constexpr QPointF recordCentre(57, 63);
constexpr qreal recordRadius = 55;
struct Groove {
    qreal radius, start, span;
};
constexpr Groove grooves[] = {
    {46, 100, 80}, {38, 110, 60}, {46, 250, 62}, {38, 258, 46},
};
constexpr qreal grooveWidth = 2.6;
constexpr qreal labelGapOuter = 25;
constexpr qreal labelRadius = 21;
constexpr qreal spindleRadius = 3.6;

// The tone arm: a pivot at the upper right, a tube that bends towards the record, and a head
// resting near the record's edge, kept apart from the record by a cut-out margin.
constexpr QPointF pivot(117, 17);
constexpr qreal pivotRadius = 10;
constexpr qreal pivotHoleRadius = 3.4;
constexpr QPointF bend(121, 66);
constexpr QPointF headStart(110, 84);
constexpr QPointF headEnd(100, 97);
constexpr qreal armWidth = 5;
constexpr qreal headWidth = 10;
constexpr qreal armMargin = 3.2;

// Paths are given in display pixels and kept in detail units.
QPainterPath detailed(const QPainterPath& path)
{
    return QTransform::fromScale(detail, detail).map(path);
}

QPainterPath circle(QPointF centre, qreal radius)
{
    QPainterPath path;
    path.addEllipse(centre, radius, radius);
    return detailed(path);
}

QPainterPath ring(QPointF centre, qreal inner, qreal outer)
{
    QPainterPath path = circle(centre, outer);
    path.addPath(circle(centre, inner));  // the default odd-even rule leaves the middle empty
    return path;
}

QPainterPath strokedLine(const QPainterPath& line, qreal lineWidth)
{
    QPainterPathStroker stroker;
    stroker.setWidth(lineWidth * detail);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath outline = stroker.createStroke(detailed(line));
    outline.setFillRule(Qt::WindingFill);
    return outline.simplified();
}

QPainterPath arc(QPointF centre, const Groove& groove)
{
    const QRectF box(centre - QPointF(groove.radius, groove.radius), QSizeF(2 * groove.radius, 2 * groove.radius));
    QPainterPath path;
    path.arcMoveTo(box, groove.start);
    path.arcTo(box, groove.start, groove.span);
    return path;
}

QPainterPath record()
{
    QPainterPath shape = circle(recordCentre, recordRadius);
    for (const Groove& groove : grooves)
        shape = shape.subtracted(strokedLine(arc(recordCentre, groove), grooveWidth));
    shape = shape.subtracted(ring(recordCentre, labelRadius, labelGapOuter));
    return shape.subtracted(circle(recordCentre, spindleRadius));
}

QPainterPath toneArm()
{
    QPainterPath tube;
    tube.moveTo(pivot);
    tube.lineTo(bend);
    tube.lineTo(headStart);
    QPainterPath head;
    head.moveTo(headStart);
    head.lineTo(headEnd);
    QPainterPath arm = strokedLine(tube, armWidth).united(strokedLine(head, headWidth));
    return arm.united(circle(pivot, pivotRadius)).subtracted(circle(pivot, pivotHoleRadius));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    QGuiApplication app(argc, argv);

    const QPainterPath arm = toneArm();
    QPainterPathStroker margin;
    margin.setWidth(2 * armMargin * detail);
    margin.setJoinStyle(Qt::RoundJoin);
    const QPainterPath armWithMargin = arm.united(margin.createStroke(arm));
    QPainterPath mark = record().subtracted(armWithMargin).united(arm);
    mark.translate(QPointF(width, height) * detail / 2 - mark.boundingRect().center());

    QImage image(width * density, height * density, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(density / detail, density / detail);
    painter.fillPath(mark, Qt::white);
    painter.end();

    if (!image.convertToFormat(QImage::Format_ARGB32).save(QString::fromLocal8Bit(argv[1]), "PNG")) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[1]);
        return 1;
    }
    return 0;
}
