/*
 * Builds and parses the length-prefixed message, holding both directions to the same path and
 * token checks. Encode adds up the body size before it writes, so a refused message leaves no
 * partial output. Decode works on all bytes received so far: it settles the frame from the header,
 * then walks the body with a BodyReader and copies the result out only at the end.
 */
#include "platform/HandOverMessage.h"

#include <algorithm>

namespace platform {
namespace {

// Most significant byte first: 300 goes out as 00 00 01 2C.
void PutNumber(std::string& out, std::uint32_t value)
{
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// Reads big-endian numbers and byte runs from a body, never past its end.
class BodyReader {
public:
    explicit BodyReader(std::string_view body) : rest(body) {}

    bool Number(std::uint32_t& value)
    {
        if (rest.size() < 4)
            return false;
        value = 0;
        // Without the cast to unsigned char, a byte from 0x80 up could be sign-extended and
        // overwrite the higher bits.
        for (int i = 0; i < 4; ++i)
            value = (value << 8) | static_cast<unsigned char>(rest[static_cast<std::size_t>(i)]);
        rest.remove_prefix(4);
        return true;
    }
    bool Bytes(std::uint32_t length, std::string& value)
    {
        // A length beyond the remaining bytes fails before anything is copied or consumed.
        if (rest.size() < length)
            return false;
        value.assign(rest.data(), length);
        rest.remove_prefix(length);
        return true;
    }
    std::size_t Left() const { return rest.size(); }

private:
    std::string_view rest;
};

}  // namespace

// An empty token passes, which is how a message without one is carried.
bool HandOverMessage::IsValidToken(std::string_view token)
{
    // Tokens are printable ASCII; anything else would end up in the environment.
    return token.size() <= kMaxTokenBytes &&
           std::all_of(token.begin(), token.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

bool HandOverMessage::IsValidPath(std::string_view path)
{
    return !path.empty() && path.size() <= kMaxPathBytes && path[0] == '/' && path.find('\0') == std::string_view::npos;
}

std::string HandOverMessage::Encode() const
{
    if (!IsValidToken(activationToken))
        return {};
    // The path count and the token length take 4 bytes each, and each path adds 4 for its own
    // length. One path "/a" without a token gives 8 + 4 + 2 = 14.
    std::size_t bodyBytes = 4 + 4 + activationToken.size();
    for (const std::string& path : paths) {
        if (!IsValidPath(path))
            return {};
        bodyBytes += 4 + path.size();
        if (bodyBytes > kMaxBodyBytes)
            return {};
    }
    if (bodyBytes > kMaxBodyBytes)
        return {};
    std::string out(kMagic);
    out.reserve(kHeaderBytes + bodyBytes);
    PutNumber(out, static_cast<std::uint32_t>(bodyBytes));
    PutNumber(out, static_cast<std::uint32_t>(paths.size()));
    for (const std::string& path : paths) {
        PutNumber(out, static_cast<std::uint32_t>(path.size()));
        out += path;
    }
    PutNumber(out, static_cast<std::uint32_t>(activationToken.size()));
    out += activationToken;
    return out;
}

std::size_t HandOverMessage::FrameLength(std::string_view bytes)
{
    if (bytes.size() < kHeaderBytes || bytes.substr(0, kMagic.size()) != kMagic)
        return 0;
    std::uint32_t bodyBytes = 0;
    BodyReader(bytes.substr(kMagic.size(), 4)).Number(bodyBytes);
    if (bodyBytes > kMaxBodyBytes)
        return 0;
    return kHeaderBytes + bodyBytes;
}

HandOverMessage::Status HandOverMessage::Decode(std::string_view bytes, HandOverMessage& message)
{
    // The magic is checked on whatever part of it has arrived.
    const std::size_t magicPart = std::min(bytes.size(), kMagic.size());
    // With three bytes received only "CFH" is compared; with none the comparison holds and the
    // result is Incomplete.
    if (bytes.substr(0, magicPart) != kMagic.substr(0, magicPart))
        return Status::Malformed;
    if (bytes.size() < kHeaderBytes)
        return Status::Incomplete;
    const std::size_t frame = FrameLength(bytes);
    if (frame == 0)
        return Status::Malformed;
    if (bytes.size() < frame)
        return Status::Incomplete;
    if (bytes.size() > frame)
        return Status::Malformed;

    BodyReader body(bytes.substr(kHeaderBytes));
    std::uint32_t count = 0;
    // Each path takes at least its 4-byte length, so a larger count cannot be true. A 14-byte body
    // leaves 10 bytes here and allows at most 2 paths. The check must come before reserve, which
    // would otherwise allocate for whatever count was sent.
    if (!body.Number(count) || count > body.Left() / 4)
        return Status::Malformed;
    // Filled aside, so the caller's message stays untouched when a later field turns out
    // malformed.
    HandOverMessage read;
    read.paths.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t length = 0;
        std::string path;
        if (!body.Number(length) || length > kMaxPathBytes || !body.Bytes(length, path) || !IsValidPath(path))
            return Status::Malformed;
        read.paths.push_back(std::move(path));
    }
    std::uint32_t tokenLength = 0;
    // Bytes left over inside the declared body are malformed too.
    if (!body.Number(tokenLength) || tokenLength > kMaxTokenBytes || !body.Bytes(tokenLength, read.activationToken) ||
        !IsValidToken(read.activationToken) || body.Left() != 0)
        return Status::Malformed;
    message = std::move(read);
    return Status::Complete;
}

}  // namespace platform
