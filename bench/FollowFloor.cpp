// vellum-follow-floor: the least any Qt program pays from a line arriving on a pipe to its
// text being on the X server. A window showing one line of text reads adapter lines from
// its standard input through a QSocketNotifier, as Vellum's adapter link reads the adapter,
// and shows the title of the latest complete one. For its first paint and for each line
// after, it prints "<monotonic ns>" on standard output once that repaint, flush included,
// has returned, as RepaintWatch notes the panel's. Ends when its input does.

#include "AdapterLineTitle.h"
#include "MonotonicClock.h"
#include "PipeWrite.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QSocketNotifier>
#include <QTimer>
#include <QWidget>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

class LineWindow : public QWidget {
public:
    LineWindow()
    {
        setWindowTitle(QStringLiteral("Follow floor"));
        setFixedSize(400, fontMetrics().height() * 2);
        // At the bottom left, clear of the panel, which opens at the top under its status item.
        move(screen()->geometry().bottomLeft() - QPoint(0, height()));
    }

    void showLine(const QString& text)
    {
        m_text = text;
        m_stampNextPaint = true;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        painter.setPen(Qt::white);
        painter.drawText(rect().adjusted(12, 0, -12, 0), Qt::AlignVCenter | Qt::AlignLeft, m_text);
        if (m_stampNextPaint) {
            m_stampNextPaint = false;
            // Runs once the whole repaint, flush to the X server included, has returned.
            QTimer::singleShot(0, this, [] {
                std::printf("%lld\n", static_cast<long long>(monotonicNanoseconds()));
                std::fflush(stdout);
            });
        }
    }

private:
    QString m_text;
    bool m_stampNextPaint = true;
};

}  // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    LineWindow window;
    window.show();

    fcntl(STDIN_FILENO, F_SETFL, fcntl(STDIN_FILENO, F_GETFL) | O_NONBLOCK);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    std::string pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[linePieceBytes];
        ssize_t got;
        while ((got = read(STDIN_FILENO, buffer, sizeof buffer)) > 0)
            pending.append(buffer, std::size_t(got));
        const std::size_t end = pending.rfind('\n');
        if (end != std::string::npos) {
            const std::size_t previous = end == 0 ? std::string::npos : pending.rfind('\n', end - 1);
            const std::size_t start = previous == std::string::npos ? 0 : previous + 1;
            window.showLine(
                QString::fromStdString(adapterLineTitle(std::string_view(pending).substr(start, end - start))));
            pending.erase(0, end + 1);
        }
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK))
            QApplication::quit();
    });
    return QApplication::exec();
}
