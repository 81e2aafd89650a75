#include "X11PaintUpload.h"

#include <QByteArray>
#include <QtGlobal>

namespace X11PaintUpload {

void preferRequestsOverSharedMemory()
{
    // Read by Qt's xcb platform when it connects to the display.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");
}

}  // namespace X11PaintUpload
