#include <QApplication>
#include <gtest/gtest.h>

#include "controls/Accessibility.h"
#include "controls/SkinMenuStyle.h"
#include "gui/HangGuard.h"

// Widget tests run on the offscreen platform with the program's skinned menus installed,
// as the program installs them, under the hang guard of every widget suite.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    // As the program does at its start.
    skin::InstallAccessibleControls();
    skin::InstallSkinMenus(application);
    testsupport::HangGuardScope guard;
    return RUN_ALL_TESTS();
}
