#include <QApplication>
#include <gtest/gtest.h>

#include "controls/SkinMenuStyle.h"

// Widget tests run on the offscreen platform with the program's skinned menus installed,
// as the program installs them.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    skin::InstallSkinMenus(application);
    return RUN_ALL_TESTS();
}
