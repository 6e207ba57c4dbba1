/*
 * Runs the engine on the arguments after the program name.
 */
#include "Engine.h"

int main(int argc, char** argv)
{
    return cfengine::RunEngine(std::vector<std::string>(argv + 1, argv + argc));
}
