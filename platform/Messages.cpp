#include "platform/Messages.h"

#include <cstdio>

namespace platform {

void ShowNotices(IMessages& messages, const Notices& notices)
{
    for (const Notice& notice : notices)
        messages.ShowMessage(notice.text, notice.caption);
}

void StderrMessages::ShowMessage(const std::string& text, const std::string& caption)
{
    // Messages may end in a line break of their own; print exactly one.
    std::string line = text;
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.pop_back();
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), line.c_str());
    std::fflush(stderr);
}

}  // namespace platform
