// Runs a widget test suite inside one QApplication on the offscreen platform, under a
// hang guard: a test whose event loop stops turning fails instead of hanging.
#include <QApplication>
#include <cstdlib>
#include <gtest/gtest.h>

#include "controls/Accessibility.h"
#include "gui/HangGuard.h"

int main(int argc, char** argv)
{
    if (!std::getenv("CLIPFORGE_TEST_ON_X11"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication application(argc, argv);
    // As the program does at its start.
    skin::InstallAccessibleControls();
    ::testing::InitGoogleTest(&argc, argv);
    testsupport::HangGuardScope guard;
    return RUN_ALL_TESTS();
}
