// The host's GUI tests run inside a QApplication on the offscreen
// platform, unless QT_QPA_PLATFORM names another (test discovery runs
// this program at build time, without a display).
#include <QApplication>

#include <gtest/gtest.h>

// A program ended by std::exit (the host without its plug-ins directory,
// tested in a child process) leaves fontconfig's caches allocated; they
// belong to the font library, not to this code.
extern "C" __attribute__((visibility("default"))) const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
