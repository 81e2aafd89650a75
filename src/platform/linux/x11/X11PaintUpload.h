#pragma once

// How Qt's xcb windows hand their painted pixels to the X server.
namespace X11PaintUpload {

// Sends painted pixels inside X requests rather than through shared memory (MIT-SHM).
// Before Qt paints over pixels it last sent through shared memory, it waits for a round
// trip to the server, which may still be reading them. The open panel repaints the same
// few pixels every second, so each tick waited for the server, and woke Qt's X event
// thread and then the main thread once more. Sent in requests, a tick's few hundred
// bytes need no wait; the panel's largest paint, the whole square, is some 0.55 MB at
// one device pixel a point.
//
// Call before the QApplication is made. A choice in the environment is left alone.
void preferRequestsOverSharedMemory();

}  // namespace X11PaintUpload
