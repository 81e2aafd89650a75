#include "DroppedInputReport.h"

#include "AtSpiLogging.h"

#include <QCoreApplication>
#include <QTimer>

#include <mutex>
#include <utility>

struct DroppedInputReport::Tally {
    QString what;
    QString whatPlural;
    std::chrono::milliseconds period;
    std::mutex mutex;
    qint64 count = 0;
    bool lineDue = false;

    void write()
    {
        qint64 dropped = 0;
        {
            const std::lock_guard lock(mutex);
            dropped = std::exchange(count, 0);
            lineDue = false;
        }
        if (dropped == 0)
            return;
        const QString span = period == std::chrono::seconds(1) ? QStringLiteral("second")
                                                               : QStringLiteral("%1 ms").arg(period.count());
        const QString line =
            QStringLiteral("dropped %1 %2 in the last %3").arg(dropped).arg(dropped == 1 ? what : whatPlural, span);
        qCWarning(vellumAtSpi).noquote() << line;
    }
};

DroppedInputReport::DroppedInputReport(QString what, QString whatPlural, std::chrono::milliseconds period)
    : m_tally(std::make_shared<Tally>())
{
    m_tally->what = std::move(what);
    m_tally->whatPlural = std::move(whatPlural);
    m_tally->period = period;
    // The category is made before the report, so that it outlives one that is static and
    // tells its last line as the program ends.
    vellumAtSpi();
}

DroppedInputReport::~DroppedInputReport()
{
    m_tally->write();  // nothing counted goes untold
}

void DroppedInputReport::dropped(qint64 count)
{
    {
        const std::lock_guard lock(m_tally->mutex);
        m_tally->count += count;
        if (m_tally->lineDue)
            return;
        m_tally->lineDue = true;
    }
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        m_tally->write();
        return;
    }
    // The timer starts on the main thread, whichever thread dropped.
    QMetaObject::invokeMethod(
        application,
        [tally = m_tally, application] { QTimer::singleShot(tally->period, application, [tally] { tally->write(); }); },
        Qt::QueuedConnection);
}
