#pragma once

#include <QAbstractButton>
#include <QImage>
#include <QPainterPath>
#include <QVariantAnimation>

#include <functional>

// One transport button: a glyph in a square frame of side `size` + 14 that takes clicks
// and hover anywhere in the square. Hovering scales the whole button by 1.12 and lifts a
// dim glyph from 0.7 to 0.95 opacity, with a 0.12 s ease-out animation.
//
// The button paints nothing itself: the row it sits in draws it with `paintGlyph`, so
// that the hover scale and the shadow may reach outside the button's own square.
class ControlButton : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr qreal hoverScale = 1.12;
    static constexpr int hoverMilliseconds = 120;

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
    const QImage& shadowImage(qreal ratio) const;

    QString m_system;
    QString m_label;
    qreal m_size;
    bool m_dim;
    bool m_hovering = false;
    QRectF m_frame;
    QVariantAnimation m_hover;  // 0 at rest, 1 hovered
    mutable QImage m_shadow;    // the glyph's blurred shadow at the last pixel ratio
    QPainterPath m_path;        // the glyph's outline, centred on (0, 0)
};
