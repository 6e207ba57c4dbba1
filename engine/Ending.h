// How a run of the engine ends early or at its verdict: a failure with the reason for
// its last line, or a stop by a signal.
#pragma once

#include "EngineProtocol.h"
#include "Log.h"

#include <cstring>
#include <string>
#include <utility>

namespace cfengine {

struct Ending {
    int code = kExitOk;  // kExitOk: the run goes on
    std::string reason;  // of a failure
    int stopSignal = 0;
    std::string outputLeft;  // with stopSignal: what became of the output, for the line

    static Ending Failed(int code, std::string reason)
    {
        Ending e;
        e.code = code;
        e.reason = std::move(reason);
        return e;
    }
    static Ending Stopped(int sig, std::string outputLeft)
    {
        Ending e;
        e.code = kExitSignalBase + sig;
        e.stopSignal = sig;
        e.outputLeft = std::move(outputLeft);
        return e;
    }
    bool Ends() const { return code != kExitOk; }
};

// Writes the ending's last line and returns the exit status.
inline int EndWith(Log& log, const Ending& ending)
{
    if (ending.stopSignal != 0)
        log.Line("stopped by signal " + std::to_string(ending.stopSignal) + " (" + strsignal(ending.stopSignal) +
                 ")" + ending.outputLeft);
    else if (ending.Ends())
        log.Line(std::string(protocol::kErrorTag) + ending.reason);
    return ending.code;
}

}  // namespace cfengine
