#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QPainterPath>
#include <QVariantAnimation>

#include <functional>

// One transport button: a glyph in a square frame of side `size` + 14 that takes clicks
// and hover anywhere in the square. Hovering scales the whole button by 1.12 and lifts a
// dim glyph from 0.7 to 0.95 opacity, with a 0.12 s ease-out animation. A lit button (a
// setting that is on) draws its glyph in full white, hovered or not, with a dot of 4
// centred 3 below it, inside the frame.
//
// The button paints nothing itself: the row it sits in draws it with `paintGlyph`, so
// that the hover scale and the shadow may reach outside the button's own square.
class ControlButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr qreal hoverScale = 1.12;
    static constexpr int hoverMilliseconds = 120;
    static constexpr qreal dotDiameter = 4;
    static constexpr qreal dotGap = 3;  // from the glyph's bottom to the dot's top

    ControlButton(QString system, QString label, qreal size, bool dim, std::function<void()> action,
                  QWidget* parent = nullptr);

    const QString& system() const { return m_system; }
    const QString& label() const { return m_label; }
    qreal size() const { return m_size; }
    bool dim() const { return m_dim; }
    bool hovering() const { return m_hovering; }
    qreal side() const { return m_size + 14; }

    // The symbol and label change together (play and pause).
    void setSymbol(const QString& system, const QString& label);

    // The setting a toggle shows: `state` as a description reports it ("on", "off", "one",
    // "unknown"; empty for a button that is no toggle), `stateText` what assistive
    // technology reads after the name, `lit` whether it draws as on.
    void setState(const QString& state, const QString& stateText, bool lit);
    const QString& state() const { return m_state; }
    bool lit() const { return m_lit; }

    // The frame in the parent's coordinates, exact to fractions of a pixel; the widget's
    // geometry is this frame rounded to whole pixels.
    const QRectF& frame() const { return m_frame; }
    void setFrame(const QRectF& frame);

    // The values drawn at this moment of the hover animation.
    qreal currentScale() const;
    qreal glyphOpacity() const;

    // Draws the glyph and its shadow, scaled about the frame's centre, in the parent's
    // coordinates; `paintArea` is the most it can cover.
    void paintGlyph(QPainter& painter) const;
    QRectF paintArea() const;

signals:
    // The drawn look changed (hover animation, symbol): the parent repaints `paintArea`.
    void appearanceChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHovering(bool hovering);
    void rebuildPath();
    const QImage& shadowImage(qreal ratio) const;

    QString m_system;
    QString m_label;
    qreal m_size;
    bool m_dim;
    bool m_lit = false;
    QString m_state;
    bool m_hovering = false;
    QRectF m_frame;
    QVariantAnimation m_hover;  // 0 at rest, 1 hovered
    mutable QImage m_shadow;    // the glyph's blurred shadow at the last pixel ratio
    QPainterPath m_path;        // the glyph's outline, centred on (0, 0), and the dot when lit
};
