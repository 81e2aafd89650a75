// main() for Vellum's test programs: a QCoreApplication (event loops, QProcess, timers)
// around the GoogleTest run; for widget tests (VELLUM_TEST_WIDGETS) a QApplication on the
// offscreen platform, which needs no display.

#ifdef VELLUM_TEST_WIDGETS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

#include "VellumMessages.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Descriptors handed down by whatever started the test (ctest, a shell, CI) are not the
// program's own; marking them close-on-exec lets tests see exactly what Vellum's code
// leaks into its children.
void closeInheritedDescriptorsOnExec()
{
    if (fcntl(0, F_GETFD) == -1)
        open("/dev/null", O_RDONLY);  // a sane standard input, so it cannot be reused by accident
    DIR* dir = opendir("/proc/self/fd");
    if (dir == nullptr)
        return;
    while (const dirent* entry = readdir(dir)) {
        const int fd = atoi(entry->d_name);
        if (fd > 2 && fd != dirfd(dir))
            fcntl(fd, F_SETFD, fcntl(fd, F_GETFD) | FD_CLOEXEC);
    }
    closedir(dir);
}

}  // namespace

int main(int argc, char** argv)
{
    closeInheritedDescriptorsOnExec();
    VellumMessages::install();  // Vellum's lines read in tests as they do in the program
    // Tests read Vellum's English texts, in this process and in the programs it starts,
    // whatever language the desktop running them speaks; LANGUAGE comes first for Qt. A test
    // of another language sets its own.
    qputenv("LANGUAGE", "en");
#ifdef VELLUM_TEST_WIDGETS
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    TestApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
