#pragma once

#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>

// Real X input on the display named by DISPLAY, through xdotool; each but xdotool() reports
// a failure to the running test when xdotool does not finish cleanly.
namespace PointerInput {

// Runs xdotool with `arguments` to completion, without turning the event loop (the input it
// makes waits unread until the test runs the loop); whether it finished cleanly.
bool xdotool(const QStringList& arguments);

// X's button numbers: 1 left, 2 middle, 3 right, 4 wheel up, 5 wheel down.
void click(QPoint point, int button = 1);
// Moves the pointer to `point`, as a hand does before it clicks there.
void moveTo(QPoint point);
// A press at `from`, a drag through `through` and a release there, as a hand makes it.
void drag(QPoint from, const QList<QPoint>& through);
void pressKeys(const QStringList& keys);

}  // namespace PointerInput
