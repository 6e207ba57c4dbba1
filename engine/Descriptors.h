// Small helpers for the engine's pipe ends.
#pragma once

#include <fcntl.h>
#include <unistd.h>

namespace cfengine {

inline void SetNonBlocking(int fd)
{
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Closes an open descriptor and marks it closed.
inline void CloseFd(int& fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

}  // namespace cfengine
