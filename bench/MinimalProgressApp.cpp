// The floor of an open panel's idle cost: a 372 × 372 window whose only content is the
// panel's own progress bar, moved on by a one-second timer as the panel's tick does, in
// the smallest Qt program that shows it (Qt's defaults otherwise).

#include "Painting.h"
#include "PlayerView.h"
#include "ProgressBar.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <cmath>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setFixedSize(PlayerView::side, PlayerView::side);
    window.setPalette(Painting::darkPalette());
    window.setAutoFillBackground(true);
    window.setWindowTitle(QStringLiteral("Minimal progress"));

    // Where the panel has it, as long; a four-minute track playing from its start.
    ProgressBar bar(&window);
    const int inset = int(PlayerView::overlayInset);
    bar.place(QPoint(inset, PlayerView::side / 2), PlayerView::side - 2 * inset);
    constexpr double duration = 240;
    QElapsedTimer playing;
    playing.start();
    const auto tick = [&] { bar.setValues(std::fmod(double(playing.elapsed()) / 1000, duration), duration); };
    tick();

    QTimer timer;
    timer.setTimerType(Qt::CoarseTimer);
    timer.setInterval(1000);
    QObject::connect(&timer, &QTimer::timeout, tick);
    timer.start();
    window.show();
    return QApplication::exec();
}
