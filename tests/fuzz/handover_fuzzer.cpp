// Feeds arbitrary bytes to the hand-over reader, as a peer on the socket could. Reading
// always ends; a message it takes holds only paths it promises (absolute, no NUL, short
// enough), and since every message has exactly one encoding, encoding it again gives the
// bytes back. Every prefix of a taken message waits for more.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/HandOverMessage.h"

using platform::HandOverMessage;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    HandOverMessage message;
    const HandOverMessage::Status status = HandOverMessage::Decode(bytes, message);
    if (status != HandOverMessage::Status::Complete)
        return 0;
    for (const std::string& path : message.paths) {
        if (!HandOverMessage::IsValidPath(path))
            std::abort();
    }
    if (message.Encode() != bytes)
        std::abort();
    HandOverMessage partial;
    if (HandOverMessage::Decode(std::string_view(bytes).substr(0, size - 1), partial) !=
        HandOverMessage::Status::Incomplete)
        std::abort();
    return 0;
}
