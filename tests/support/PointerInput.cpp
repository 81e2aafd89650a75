#include "PointerInput.h"

#include <QProcess>

#include <gtest/gtest.h>

namespace {

void xdotoolReporting(const QStringList& arguments)
{
    EXPECT_TRUE(PointerInput::xdotool(arguments)) << "xdotool " << arguments.join(u' ').toStdString();
}

}  // namespace

namespace PointerInput {

bool xdotool(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(QStringLiteral("xdotool"), arguments);
    return process.waitForFinished(10000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

void click(QPoint point, int button)
{
    xdotoolReporting({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y()),
        QStringLiteral("click"), QString::number(button)});
}

void moveTo(QPoint point)
{
    xdotoolReporting({QStringLiteral("mousemove"), QString::number(point.x()), QString::number(point.y())});
}

void drag(QPoint from, const QList<QPoint>& through)
{
    QStringList arguments{QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()),
        QStringLiteral("mousedown"), QStringLiteral("1")};
    for (const QPoint point : through)
        arguments << QStringLiteral("mousemove") << QString::number(point.x()) << QString::number(point.y());
    arguments << QStringLiteral("mouseup") << QStringLiteral("1");
    xdotoolReporting(arguments);
}

void pressKeys(const QStringList& keys)
{
    xdotoolReporting(QStringList{QStringLiteral("key")} + keys);
}

}  // namespace PointerInput
