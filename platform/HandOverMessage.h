#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// What a later start of the program hands to the running window: the files named on its
// command line (absolute paths, raw bytes: a name need not be UTF-8) and the launcher's
// activation token (Wayland), if any.
//
// On the wire: the 8 bytes "CFHAND01", the body's length (32 bits, big-endian), then the
// body: the number of paths, each path as its length and its bytes, the token as its
// length and its bytes (all numbers 32 bits, big-endian). Every length is checked against
// the limits below before anything is read or allocated, so a peer cannot make the
// reader wait for or hold more than kMaxBodyBytes. The receiver answers a whole, valid
// message with the one byte kAccepted.
struct HandOverMessage {
    static constexpr std::string_view kMagic = "CFHAND01";
    static constexpr std::size_t kHeaderBytes = 12;
    // More than any argument list the kernel passes to a program.
    static constexpr std::size_t kMaxBodyBytes = 4u << 20;
    // PATH_MAX, terminator excluded: no longer name can be opened.
    static constexpr std::size_t kMaxPathBytes = 4095;
    static constexpr std::size_t kMaxTokenBytes = 1024;
    static constexpr char kAccepted = 'A';

    enum class Status { Incomplete, Complete, Malformed };

    std::vector<std::string> paths;
    std::string activationToken;

    // A path the message can carry: absolute, no NUL byte, at most kMaxPathBytes.
    static bool IsValidPath(std::string_view path);
    // A token the message can carry: printable ASCII without blanks, at most kMaxTokenBytes.
    static bool IsValidToken(std::string_view token);

    // The framed message; empty when a path or the token is invalid or the whole exceeds
    // kMaxBodyBytes.
    std::string Encode() const;

    // Reads one message from the start of `bytes` (what has arrived so far). Incomplete
    // while a valid prefix has arrived; Malformed as soon as the bytes cannot begin a
    // valid message, or when bytes follow the message. `message` is set on Complete.
    static Status Decode(std::string_view bytes, HandOverMessage& message);
    // The frame's total length once its header has arrived and is valid; 0 before.
    static std::size_t FrameLength(std::string_view bytes);
};

}  // namespace platform
