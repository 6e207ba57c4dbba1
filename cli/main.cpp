/*
 * Makes the setup calls first, then parses the arguments; the command runs only if parsing
 * succeeded.
 */
#include "base/PathServices.h"
#include "cli/CliCommands.h"

int main(int argc, char** argv)
{
    app::IgnoreInvalidUserFolders();
#ifdef CLIPFORGE_BUILD_ENGINE
    app::UseBuildTreeEngine(CLIPFORGE_BUILD_FOLDER, CLIPFORGE_BUILD_ENGINE);
#endif
    cli::Options options;
    if (!cli::ParseOptions(argc, argv, options))
        return cli::kExitUsage;
    return cli::Run(options);
}
