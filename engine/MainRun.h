// The conversion's ffmpeg run, writing into the claimed output with its progress
// reported; for AMR-NB audio, with the audio decoder and the engine's encoder beside it.
#pragma once

#include "AmrPump.h"
#include "Ending.h"
#include "ProgressReport.h"
#include "Supervisor.h"
#include "Translation.h"

namespace cfengine {

class MainRun {
public:
    // report: where the progress goes when several runs share one; else the run's own.
    explicit MainRun(const Ffmpeg& ffmpeg, ProgressReport* report = nullptr);

    // Starts the runs of the plan, the muxer writing to outputFd. When it fails,
    // nothing it started runs any more.
    Ending Start(const Plan& plan, int outputFd);
    // Until every run ended: the signal that stopped them, or 0.
    int Wait() { return supervisor_.Run(); }

    Running& Muxer() { return *muxer_; }
    Running* Decoder() { return decoder_; }
    bool EncoderFailed() const { return pump_.failed; }

private:
    struct Pipe;
    Ending StartDecoder(const Plan& plan, Pipe& pcm, Pipe& amr);

    const Ffmpeg& ffmpeg_;
    Supervisor supervisor_;
    AmrPump pump_;
    ProgressReport ownReport_;
    ProgressReport* report_;
    Running* muxer_ = nullptr;
    Running* decoder_ = nullptr;
};

}  // namespace cfengine
