#include "cli/CliCommands.h"

int main(int argc, char** argv)
{
    cli::Options options;
    if (!cli::ParseOptions(argc, argv, options))
        return cli::kExitUsage;
    return cli::Run(options);
}
