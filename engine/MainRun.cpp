/*
 * Starts the ffmpeg processes of a conversion and ties them to one supervisor. A plain plan needs
 * a single ffmpeg; an AMR plan with sound adds a decoder whose PCM the pump encodes and feeds to
 * the main run through a second pipe. The decoder is started first, and the pump is attached once
 * both are running. Pipe ends that outlive Start are moved to the supervisor or the pump, and the
 * rest close with their Pipe.
 */
#include "MainRun.h"

#include "Descriptors.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <utility>

namespace cfengine {

// Both ends are closed with the object unless taken.
struct MainRun::Pipe {
    int readEnd = -1;
    int writeEnd = -1;

    bool Open()
    {
        int fds[2];
        // O_CLOEXEC keeps a child from inheriting ends not meant for it; a stray write end would
        // hold a pipe open after its writer has gone.
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return false;
        readEnd = fds[0];
        writeEnd = fds[1];
        return true;
    }
    ~Pipe()
    {
        CloseFd(readEnd);
        CloseFd(writeEnd);
    }
};

namespace {

Ending PipeFailure()
{
    return Ending::Failed(kExitFailed, std::string("cannot create pipes: ") + std::strerror(errno));
}

}  // namespace

MainRun::MainRun(const Ffmpeg& ffmpeg, ProgressReport* report)
    : ffmpeg_(ffmpeg), supervisor_(ffmpeg.signalFd, *ffmpeg.log), ownReport_(*ffmpeg.log),
      report_(report ? report : &ownReport_)
{
}

Ending MainRun::Start(const Plan& plan, int outputFd)
{
    // The engine's copies of the write ends close when this returns: a pipe must end
    // when the run that writes it ends.
    Pipe progress, pcm, amr;
    if (!progress.Open())
        return PipeFailure();
    std::vector<FdMapping> fds = {{outputFd, Plan::kOutputFd}, {progress.writeEnd, Plan::kProgressFd}};
    // An AMR plan without decoder arguments has no sound to feed in, so the main run starts alone.
    if (plan.kind == Plan::Kind::Amr && !plan.audioDecoder.empty()) {
        if (Ending e = StartDecoder(plan, pcm, amr); e.Ends())
            return e;
        fds.push_back({amr.readEnd, Plan::kAmrFd});
    }

    ffmpeg_.log->Line("run: " + JoinForLog(ffmpeg_.program, plan.main));
    ChildProcess mux;
    std::string error;
    if (!mux.Start(ffmpeg_.program, plan.main, fds, -1, error)) {
        // The decoder is already running at this point and would be left behind, so its pipes are
        // closed and it is killed before the supervisor runs to its end.
        if (decoder_) {
            pump_.Close();
            ::kill(decoder_->proc.pid, SIGKILL);
            supervisor_.Run();
        }
        return Ending::Failed(kExitNoFfmpeg, error);
    }
    // Setting the end to -1 hands it over; otherwise progress would close it when Start returns.
    muxer_ = &supervisor_.Add(mux, "ffmpeg", true, std::exchange(progress.readEnd, -1), report_);
    muxer_->cut = plan.cut;
    if (decoder_)
        supervisor_.SetPump(&pump_, decoder_, muxer_);
    return {};
}

Ending MainRun::StartDecoder(const Plan& plan, Pipe& pcm, Pipe& amr)
{
    if (!pcm.Open() || !amr.Open())
        return PipeFailure();
    // The encoder is made before the decoder starts, so a failure here leaves no child to clean
    // up.
    pump_.encoder = std::make_unique<AmrEncoder>(plan.amrMode);
    if (!pump_.encoder->ok())
        return Ending::Failed(kExitFailed, pump_.encoder->error());
    ffmpeg_.log->Line("audio: " + JoinForLog(ffmpeg_.program, plan.audioDecoder));
    ChildProcess decoder;
    std::string error;
    const bool started = decoder.Start(ffmpeg_.program, plan.audioDecoder, {}, pcm.writeEnd, error);
    // Closed whether or not the start worked: the pump sees the end of the PCM only when the
    // decoder holds the last write end.
    CloseFd(pcm.writeEnd);
    if (!started)
        return Ending::Failed(kExitNoFfmpeg, error);
    decoder_ = &supervisor_.Add(decoder, "audio decoder", true);
    pump_.pcmFd = std::exchange(pcm.readEnd, -1);
    pump_.amrFd = std::exchange(amr.writeEnd, -1);
    return {};
}

}  // namespace cfengine
