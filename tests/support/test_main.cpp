// Entry point of every test program: a Qt application (offscreen unless a platform is
// chosen) around the GoogleTest run.
#include <gmock/gmock.h>

#include <QApplication>
#include <QByteArray>

// The sanitizers' built-in settings, the same as the test environment gives, so a test
// program run by hand behaves as it does under ctest.
// The leak suppressions are the third-party ones of tests/lsan.supp, where each is explained.
extern "C" const char* __asan_default_options() { return "detect_leaks=1"; }
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libqoffscreen.so\n";
}

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", QByteArrayLiteral("offscreen"));
    ::testing::InitGoogleMock(&argc, argv);
    QApplication application(argc, argv);
    return RUN_ALL_TESTS();
}
