#pragma once

#include <QFont>
#include <QWidget>

// A 3-point bar (a white capsule over a faint one) with the elapsed time under its left
// end and the track's length under its right end, 4 points below it. Labels are 10-point
// medium white at 0.7, their digits in cells of equal width so they never jiggle.
//
// Setting new values repaints only what changed: the fill when its width moves by a
// device pixel, a label when its text changes.
class ProgressBar : public QWidget {
    Q_OBJECT

public:
    static constexpr qreal barHeight = 3;
    static constexpr qreal spacing = 4;

    explicit ProgressBar(QWidget* parent = nullptr);

    void setValues(double position, double duration);

    double fraction() const { return m_fraction; }
    const QString& elapsedText() const { return m_elapsed; }
    const QString& totalText() const { return m_total; }

    // Height for the bar, the gap and the label line.
    static qreal preferredHeight();

    QRectF barRect() const;
    QRectF elapsedRect() const;
    QRectF totalRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF fillRect() const;

    double m_fraction = 0;
    QString m_elapsed;
    QString m_total;
    QFont m_font;
};
