#include <clocale>
#include <langinfo.h>
#include <cstring>

#include "cli/CliCommands.h"

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    // File names are UTF-8 text; the media library needs a UTF-8 character type to open them.
    if (std::strcmp(nl_langinfo(CODESET), "UTF-8") != 0)
        std::setlocale(LC_CTYPE, "C.UTF-8");

    cli::Options options;
    if (!cli::ParseOptions(argc, argv, options))
        return cli::kExitUsage;
    return cli::Run(options);
}
