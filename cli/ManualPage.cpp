// Writes clipforge-cli's manual page: the page's own text with the parts that --help
// prints filled in (see Usage.h). Usage: clipforge-cli-manual PAGE OUTPUT
#include <fstream>
#include <iostream>
#include <sstream>

#include "cli/Usage.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: clipforge-cli-manual PAGE OUTPUT\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream page;
    page << in.rdbuf();
    const std::string manual = cli::ManualPage(page.str());
    if (!in || manual.empty()) {
        std::cerr << "clipforge-cli-manual: " << argv[1] << " cannot be read or names an unknown part\n";
        return 1;
    }
    std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
    out << manual;
    return out.flush() ? 0 : 1;
}
