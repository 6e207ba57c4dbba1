#pragma once

#include <functional>
#include <string>

// How a JobQueue runs its batch: the one object a queue is built from. The window's and
// the command line's differ only here.
struct QueuePolicy {
    // Files converted at once (parallel::JobsAtOnce decides it for a batch).
    int jobs = 1;
    // Every event of a runner posts a Pump of its own (a thread with an event loop);
    // otherwise the owner calls WaitForEvents and Pump.
    bool autoPump = true;
    // Keep a marker beside each output while it is written (OutputMarker), so that a
    // later run can tell an interrupted output of ours from anybody else's file.
    bool markOutputs = false;
    // Every output gets its plain name, never "(1)": one that is there already and
    // whole is skipped, one left partial by an interrupted run of ours replaced,
    // anything else left alone (the job fails with a Refusal).
    bool plainNames = false;
    // How a whole output is told from a partial one: the length of the media in a file
    // in seconds, negative when none is found. Asked only of an output found at its name
    // without a marker (plainNames, or a saved batch's kept name).
    std::function<double(const std::string& path)> mediaSeconds;
    // A runner that refuses a job stalls the batch until it is cancelled; otherwise the
    // job fails and the next one starts.
    bool stallOnRefusal = false;

    // The window: numbered names, every output marked, a refusal stalls the batch.
    static QueuePolicy Window();
    // clipforge-cli: pumped by its own loop; with `skipExisting` plain names and markers.
    static QueuePolicy CommandLine(bool skipExisting);
};

// The media seconds the media library finds in the file at `path`, quietly; negative
// when it finds none (or the library cannot be loaded).
double MediaSecondsIn(const std::string& path);
