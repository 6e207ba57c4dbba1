// Feeds arbitrary bytes to the settings reader. Whatever the file holds, reading ends,
// and a folder taken from it is one line of at most the line limit, without a line feed or NUL.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "base/SettingsFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::istringstream in(text);
    app::FolderSettings settings{"\x01", "\x01"};
    app::ReadSettings(in, settings);
    for (const std::string* folder : {&settings.outputFolder, &settings.snapshotFolder}) {
        if (*folder == "\x01")
            continue;  // untouched
        if (folder->size() > app::kMaxSettingsLine || folder->find_first_of(std::string("\n\0", 2)) != std::string::npos)
            std::abort();
        if (text.find(*folder) == std::string::npos)
            std::abort();  // a value that is not in the file
    }
    // What is written reads back the same (folders with a CR are never written).
    const std::string both = settings.outputFolder + settings.snapshotFolder;
    if (settings.outputFolder.size() < 200 && settings.snapshotFolder.size() < 200 &&
        both.find('\r') == std::string::npos) {
        std::istringstream again(app::SettingsText(settings));
        app::FolderSettings reread{"", ""};
        app::ReadSettings(again, reread);
        if (reread.outputFolder != settings.outputFolder || reread.snapshotFolder != settings.snapshotFolder)
            std::abort();
    }
    return 0;
}
