#pragma once

#include <memory>
#include <string>
#include <vector>

#include <QAbstractItemModel>
#include <QTableView>

#include "app/CAppDlg.h"
#include "gui/GuiTestSupport.h"

namespace testsupport {

// A main window over the fake desktop seams, in a home of its own, made on first use.
class MainWindowFixture : public ::testing::Test {
protected:
    CAppDlg& Window()
    {
        if (!window) {
            window = std::make_unique<CAppDlg>(fake, fake);
            window->show();
        }
        return *window;
    }

    // The listed sources' paths, in list order.
    std::vector<std::string> SourcePaths() const
    {
        std::vector<std::string> paths;
        for (const MediaFile& file : window->Sources())
            paths.push_back(file.sourcePath);
        return paths;
    }

    // The texts of one column of the list, top to bottom.
    std::vector<std::string> Column(int column) const
    {
        std::vector<std::string> texts;
        const QAbstractItemModel& list = *window->SourceListView()->model();
        for (int row = 0; row < list.rowCount(); ++row)
            texts.push_back(list.index(row, column).data().toString().toStdString());
        return texts;
    }

    WindowHome home;
    FakePlatform fake;
    std::unique_ptr<CAppDlg> window;
};

}  // namespace testsupport
