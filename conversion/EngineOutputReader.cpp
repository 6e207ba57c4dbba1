/*
 * Turns the engine's standard error into events and a final outcome. Feed collects bytes into a
 * line and TakeLine interprets it, remembering the latest error, warning and progress. Finish then
 * combines that memory with how the process ended, so it belongs after the last Feed.
 */
#include "conversion/EngineOutputReader.h"

#include <cstring>

#include "engine/EngineProtocol.h"

namespace protocol = cfengine::protocol;

void EngineOutputReader::Feed(std::string_view bytes)
{
    for (const char c : bytes) {
        // ffmpeg ends its statistics lines with "\r"; the engine's own start on a fresh line.
        if (c == '\n' || c == '\r') {
            TakeLine();
            continue;
        }
        // Byte 8193 of a line sets the flag, and TakeLine then ignores the whole line, not just
        // its tail.
        if (line.size() < kMaxLine)
            line += c;
        else
            lineTooLong = true;
    }
}

void EngineOutputReader::TakeLine()
{
    // A view into line, which is why line is cleared at the very end and the event texts are
    // copied.
    const std::string_view text(line);
    const bool ours = !lineTooLong && text.substr(0, protocol::kLinePrefix.size()) == protocol::kLinePrefix;
    if (ours) {
        const std::string_view rest = text.substr(protocol::kLinePrefix.size());
        const auto tagged = [&](std::string_view tag) { return rest.substr(0, tag.size()) == tag; };
        EngineEvent event;
        bool known = true;
        if (tagged(protocol::kProgressTag)) {
            int64_t doneMs = 0, totalMs = 0;
            known = protocol::ParseProgressText(rest.substr(protocol::kProgressTag.size()), doneMs, totalMs);
            event.kind = EngineEvent::Kind::Progress;
            event.doneSeconds = static_cast<double>(doneMs) / 1000.0;
            event.totalSeconds = static_cast<double>(totalMs) / 1000.0;
            // A progress line that does not parse leaves the last good figures in place and
            // reaches no listener.
            if (known) {
                doneSeconds = event.doneSeconds;
                totalSeconds = event.totalSeconds;
            }
        } else if (tagged(protocol::kWarningTag)) {
            event.kind = EngineEvent::Kind::Warning;
            event.text = std::string(rest.substr(protocol::kWarningTag.size()));
            warning = event.text;
            warningLast = true;
        } else if (tagged(protocol::kErrorTag)) {
            event.kind = EngineEvent::Kind::Error;
            event.text = std::string(rest.substr(protocol::kErrorTag.size()));
            error = event.text;
            warningLast = false;
        } else {
            known = false;
        }
        if (known && listener)
            listener(event);
    }
    line.clear();
    lineTooLong = false;
}

EngineOutcome EngineOutputReader::Finish(const platform::ProcessEnd& end)
{
    // The last line may have come without a line end; it is often the one that says why the engine
    // failed.
    TakeLine();
    EngineOutcome outcome;
    using Kind = platform::ProcessEnd::Kind;
    if (end.kind == Kind::Signaled) {
        outcome.kind = EngineOutcome::Kind::Stopped;
        outcome.reason = std::string("the engine was stopped from outside (") + ::strsignal(end.signal) + ")";
        return outcome;
    }
    // The kind stays at its default, Failed.
    if (end.kind != Kind::Exited) {
        outcome.reason = "the engine did not end";
        return outcome;
    }
    switch (end.exitStatus) {
    case cfengine::kExitOk:
        outcome.kind = EngineOutcome::Kind::Converted;
        // A warning followed by an error line is not reported.
        outcome.warning = warningLast ? warning : std::string();
        return outcome;
    case cfengine::kExitOutputExists:
        outcome.kind = EngineOutcome::Kind::OutputTaken;
        break;
    case cfengine::kExitNoFfmpeg:
        outcome.kind = EngineOutcome::Kind::NoFfmpeg;
        break;
    default:
        // The engine stops on a signal it caught with 128 + N and says so in its last line.
        outcome.kind =
            end.exitStatus > cfengine::kExitSignalBase ? EngineOutcome::Kind::Stopped : EngineOutcome::Kind::Failed;
        break;
    }
    // The engine's own last error goes before the general texts.
    outcome.reason = !error.empty() ? error
                     : outcome.kind == EngineOutcome::Kind::Stopped
                         ? std::string("the engine was stopped (") + ::strsignal(end.exitStatus - cfengine::kExitSignalBase) + ")"
                         : std::string("the engine ended without saying why");
    return outcome;
}
