// The hand-over message between a later start and the running window: what goes in comes
// out byte for byte, and a reader never takes, waits for or keeps anything it should not.
#include <gtest/gtest.h>

#include <cstdint>

#include "platform/HandOverMessage.h"

using platform::HandOverMessage;
using Status = HandOverMessage::Status;

namespace {

// Writes four bytes, highest first, so the tests pin the byte order without using the encoder: 100
// becomes 00 00 00 64 in hex.
std::string Number(std::uint32_t value)
{
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(static_cast<char>((value >> shift) & 0xFF));
    return out;
}

// A frame built by hand: the magic, the body's length, the body.
std::string Frame(const std::string& body)
{
    return std::string(HandOverMessage::kMagic) + Number(static_cast<std::uint32_t>(body.size())) + body;
}

// A length and then the raw bytes, the form of both paths and token. A body is the path count, one
// entry per path and a last entry for the token; an absent token is still written as Entry(""),
// four zero bytes.
std::string Entry(const std::string& bytes)
{
    return Number(static_cast<std::uint32_t>(bytes.size())) + bytes;
}

}  // namespace

TEST(HandOverMessageTest, WhatIsEncodedDecodesToTheSameBytesAndEveryPrefixWaitsForMore)
{
    struct Case {
        const char* what;
        std::vector<std::string> paths;
        std::string token;
    };
    // The longest name is a slash and kMaxPathBytes - 1 letters, exactly at the limit; the refusal
    // cases further down go one byte past it.
    const Case cases[] = {
        {"nothing: only a call to the front", {}, ""},
        {"plain paths and a token", {"/home/u/a.mp4", "/home/u/Videos/b c.mkv"}, "kwin-4711_TIME0"},
        {"names that are not text", {"/tmp/\xff\xfe latin\xe9.avi", "/tmp/line\nbreak\ttab.mp4", "/"}, ""},
        {"the longest name", {"/" + std::string(HandOverMessage::kMaxPathBytes - 1, 'x')}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandOverMessage sent;
        sent.paths = c.paths;
        sent.activationToken = c.token;
        const std::string bytes = sent.Encode();
        // Encode reports a refusal as an empty string, and with that the prefix loop below would
        // run zero times and prove nothing.
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(HandOverMessage::FrameLength(bytes), bytes.size());
        HandOverMessage received;
        ASSERT_EQ(HandOverMessage::Decode(bytes, received), Status::Complete);
        EXPECT_EQ(received.paths, c.paths);
        EXPECT_EQ(received.activationToken, c.token);
        // Tries each length up to 64, then steps that grow (2 bytes from 64, 3 from 128), so the
        // longest name needs far fewer decodes than it has bytes. The full length is left out
        // because it is Complete.
        for (std::size_t length = 0; length < bytes.size(); length += 1 + length / 64) {
            HandOverMessage partial;
            ASSERT_EQ(HandOverMessage::Decode(std::string_view(bytes).substr(0, length), partial), Status::Incomplete)
                << length;
        }
    }
}

TEST(HandOverMessageTest, MalformedBytesAreRefusedAsSoonAsTheyShow)
{
    const std::string good = Entry("/a.mp4");
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Frame takes the length from the actual body, so a body that ends too early is Malformed and
    // not Incomplete: the declared body is already whole and more bytes could not help. The path
    // with a NUL is built with an explicit length, or the constructor would stop at the NUL.
    const Case cases[] = {
        {"another protocol's first byte", "GET / HTTP/1.1\r\n"},
        {"a wrong magic before the header is whole", std::string(HandOverMessage::kMagic.substr(0, 5)) + "X"},
        // Refused from the header alone: the reader never waits for 4 GB.
        {"a body longer than the limit", std::string(HandOverMessage::kMagic) + Number(0xFFFFFFFF)},
        {"a body one byte over the limit",
         std::string(HandOverMessage::kMagic) + Number(HandOverMessage::kMaxBodyBytes + 1)},
        {"more paths than the body holds", Frame(Number(1000000) + Entry(""))},
        {"a path longer than the body", Frame(Number(1) + Number(100) + "/a" + Entry(""))},
        {"a path longer than any name", Frame(Number(1) + Entry("/" + std::string(HandOverMessage::kMaxPathBytes, 'x')) +
                                              Entry(""))},
        {"a relative path", Frame(Number(1) + Entry("a.mp4") + Entry(""))},
        {"an empty path", Frame(Number(1) + Entry("") + Entry(""))},
        {"a NUL inside a path", Frame(Number(1) + Entry(std::string("/a\0/etc/passwd", 14)) + Entry(""))},
        {"a token with a blank", Frame(Number(0) + Entry("to ken"))},
        {"a token with a control character", Frame(Number(0) + Entry("token\n"))},
        {"a token over its limit", Frame(Number(0) + Entry(std::string(HandOverMessage::kMaxTokenBytes + 1, 't')))},
        {"no token length", Frame(Number(1) + good)},
        {"bytes left in the body", Frame(Number(1) + good + Entry("") + "junk")},
        {"bytes after the frame", Frame(Number(1) + good + Entry("")) + "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandOverMessage message;
        // A marker value: a refused message must leave the caller's paths as they were, not half
        // filled.
        message.paths = {"/untouched"};
        EXPECT_EQ(HandOverMessage::Decode(c.bytes, message), Status::Malformed);
        EXPECT_EQ(message.paths, std::vector<std::string>{"/untouched"});
    }
    // The well-formed neighbour of those cases is taken.
    HandOverMessage message;
    // The body has 18 bytes: 4 for the count, 4 + 6 for the path and 4 for the empty token. Its
    // success shows that Frame and Entry build what the reader expects.
    EXPECT_EQ(HandOverMessage::Decode(Frame(Number(1) + good + Entry("")), message), Status::Complete);
    EXPECT_EQ(message.paths, std::vector<std::string>{"/a.mp4"});
}

TEST(HandOverMessageTest, NothingIsEncodedThatTheReaderWouldRefuse)
{
    struct Case {
        const char* what;
        std::vector<std::string> paths;
        std::string token;
    };
    // One bad path refuses the whole message, even beside a good one. In the last case 1100 paths
    // of 4001 bytes, with their lengths, the count and the empty token, make a body of 4,405,508
    // bytes.
    const Case cases[] = {
        {"a relative path", {"/a.mp4", "b.mp4"}, ""},
        {"a path longer than any name", {"/" + std::string(HandOverMessage::kMaxPathBytes, 'x')}, ""},
        {"a NUL inside a path", {std::string("/a\0b", 4)}, ""},
        {"a token with a blank", {"/a.mp4"}, "a b"},
        // 1100 names of 4 KB are more than any command line.
        {"more than the body limit", std::vector<std::string>(1100, "/" + std::string(4000, 'x')), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandOverMessage message;
        message.paths = c.paths;
        message.activationToken = c.token;
        EXPECT_EQ(message.Encode(), "");
    }
}
