/*
 * Moves audio from one descriptor to another through AmrEncoder. ReadPcm takes one chunk and
 * encodes the whole frames it completes, and WriteAmr sends until nothing is pending or the
 * descriptor would block.
 */
#include "AmrPump.h"

#include "Descriptors.h"

#include <cerrno>
#include <cstring>

namespace cfengine {

void AmrPump::ReadPcm()
{
    char buf[65536];
    const ssize_t n = ::read(pcmFd, buf, sizeof buf);
    if (n > 0) {
        pcm.append(buf, static_cast<size_t>(n));
        EncodeWhole();
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        CloseFd(pcmFd);
        FinishPartialFrame();
        pcmEnded = true;
    }
}

bool AmrPump::WriteAmr()
{
    while (Pending() > 0) {
        const ssize_t w = ::write(amrFd, out.data() + outPos, Pending());
        if (w > 0) {
            outPos += static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        // True with bytes still pending: outPos remembers where the next call goes on.
        if (w < 0 && errno == EAGAIN)
            return true;
        Close();
        pcmEnded = true;
        out.clear();
        outPos = 0;
        return false;
    }
    return true;
}

void AmrPump::Close()
{
    CloseFd(pcmFd);
    CloseFd(amrFd);
}

void AmrPump::EncodeWhole()
{
    size_t used = 0;
    int16_t frame[AmrEncoder::kSamplesPerFrame];
    while (pcm.size() - used >= kFrameBytes) {
        std::memcpy(frame, pcm.data() + used, kFrameBytes);
        if (!encoder->EncodeFrame(frame, out))
            failed = true;
        used += kFrameBytes;
    }
    pcm.erase(0, used);
    // Sent bytes are dropped in large blocks, since each erase moves the rest of the string.
    if (outPos > 65536) {
        out.erase(0, outPos);
        outPos = 0;
    }
}

void AmrPump::FinishPartialFrame()
{
    if (!pcm.empty()) {
        // EncodeWhole has left less than a frame, so this only lengthens: zero samples, which are
        // silence, fill it up.
        pcm.resize(kFrameBytes, '\0');
        EncodeWhole();
    }
}

}  // namespace cfengine
