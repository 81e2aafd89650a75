#pragma once

#include "TabularText.h"

#include <QWidget>

// A 3-point bar (a white capsule over a faint one) with the elapsed time under its left
// end and the track's length under its right end, 4 points below it. Labels are 10-point
// medium white at 0.7, their digits in cells of equal width so they never jiggle.
//
// While the track is seekable, a left press on the bar, within 8 points above or below its
// middle and up to `reach` beyond either end, picks a position: the fill and the elapsed time follow the pointer until
// the release, which emits `seekRequested`; Escape drops the gesture. A knob of 10 marks the fill's end while the bar
// is hovered or dragged, under a pointing hand. Not seekable, the bar takes no input at all: presses reach what lies
// under it.
//
// The widget reaches `reach` beyond the bar to the left, right and top, room for the knob
// and the hit area. Setting new values repaints only what changed: the stretch of bar the
// fill's end moved over, and the characters of a label from the first one that changed.
class ProgressBar : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal barHeight = 3;
    static constexpr qreal spacing = 4;
    static constexpr int reach = 8;
    static constexpr qreal hitHeight = 16;
    static constexpr qreal knobDiameter = 10;

    explicit ProgressBar(QWidget* parent = nullptr);

    // Places the widget so that the bar's top left is `barOrigin` (in the parent, on a whole
    // pixel) and the bar `width` long.
    void place(QPoint barOrigin, int width);

    // When new values reach the screen: with the next pass of the event loop, as any update,
    // or painted at once, which spares the clock's tick (the only change then) that pass.
    enum class Repaint { later, now };
    void setValues(double position, double duration, Repaint when = Repaint::later);

    // Whether presses pick a position; turning it off drops a gesture under way.
    void setSeekable(bool seekable);
    bool isSeekable() const { return m_seekable; }
    // Drops a gesture under way without a seek (the track changed under it).
    void cancelSeek();
    bool dragging() const { return m_dragging; }
    bool showsKnob() const { return m_seekable && (m_hovering || m_dragging); }

    double fraction() const { return m_fraction; }
    const QString& elapsedText() const { return m_elapsed; }
    const QString& totalText() const { return m_total; }

    // Height for the bar, the gap and the label line.
    static qreal preferredHeight();

    // In the widget's coordinates.
    QRectF barRect() const;
    QRectF hitRect() const;
    QRectF elapsedRect() const;
    QRectF totalRect() const;

signals:
    // A gesture ended on `position`, in seconds into the track.
    void seekRequested(double position);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRectF fillRect() const;
    QRectF barArea() const;  // the bar and the knob at its end, as far as either is drawn
    // What changes when the fill's end moves from `from` to `to` (fractions of the bar).
    QRect fillChange(double from, double to) const;
    // What changes when the elapsed time goes from `before` to the text shown: the
    // characters from the first that differs (mostly the last digit alone).
    QRect elapsedChange(const QString& before) const;
    // Shows `position` (the live one or a gesture's); returns what that changed on screen.
    QRegion display(double position);
    void dragTo(qreal x);
    void endDrag();
    void setHovering(bool hovering);

    double m_position = 0;  // the live position, shown unless a gesture picks another
    double m_duration = 0;
    double m_fraction = 0;
    bool m_seekable = false;
    bool m_hovering = false;
    bool m_dragging = false;
    double m_dragPosition = 0;
    QString m_elapsed;
    QString m_total;
    TabularText m_text;  // the labels' font and glyphs
};
