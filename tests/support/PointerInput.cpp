#include "PointerInput.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

void xdotool(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral("xdotool"), arguments);
    const bool done = process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit
        && process.exitCode() == 0;
    EXPECT_TRUE(done) << "xdotool " << arguments.join(u' ').toStdString();
}

}  // namespace

namespace PointerInput {

void click(QPoint point, int button)
{
    xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()), QStringLiteral("click"),
        QString::number(button)});
}

void moveTo(QPoint point)
{
    xdotool({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())});
}

void drag(QPoint from, const QList<QPoint>& through)
{
    QStringList arguments{QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
        QStringLiteral("mousedown"), QStringLiteral("1")};
    for (const QPoint point : through)
        arguments << QStringLiteral("mousemove") << QString::number(point.x()) << QString::number(point.y());
    arguments << QStringLiteral("mouseup") << QStringLiteral("1");
    xdotool(arguments);
}

void pressKeys(const QStringList& keys)
{
    xdotool(QStringList{QStringLiteral("key")} + keys);
}

}  // namespace PointerInput
