/*
 * Renders a log call into a single line of text. The message and the location are printed into
 * separate fixed buffers, so a long message cannot push out the location. Both lengths go through
 * the same cut, which backs up to a whole UTF-8 character, and the pieces are then joined behind
 * the time and ids taken from the context.
 */
#include "src/AudioProcessor/utility/DefaultLogFormatter.h"

#include <juce_core/juce_core.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

namespace zorv {

namespace {
juce::Time systemNow() { return juce::Time::getCurrentTime(); }
std::uint32_t systemProcessId() { return static_cast<std::uint32_t>(::getpid()); }
std::uint32_t systemThreadId() { return static_cast<std::uint32_t>(::gettid()); }

// Bytes of the UTF-8 sequence a lead byte opens (0 for a continuation or
// an invalid byte).
std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    return 0;
}

// The length of what snprintf-style output left in a buffer of
// kBufferSize bytes, after a cut that may have split a character.
std::size_t keptLength(const char* buffer, int written) {
    // A negative result means the formatting failed, and the piece is then left empty.
    if (written < 0)
        return 0;
    // The printf family returns the length the full text would have had, so this can exceed the
    // buffer. A result of 2048 already means a cut, as one byte holds the terminator.
    const auto full = static_cast<std::size_t>(written);
    constexpr auto limit = static_cast<std::size_t>(DefaultLogFormatter::kBufferSize - 1);
    if (full <= limit)
        return full;
    return withoutSplitSequence(buffer, limit);
}
}  // namespace

LogContext LogContext::system() { return {&systemNow, &systemProcessId, &systemThreadId}; }

std::string_view sourceBaseName(const char* path) {
    if (path == nullptr)
        return "";
    std::string_view whole(path);
    const auto cut = whole.find_last_of("/\\");
    // With no separator the whole path is the name; a path that ends in one gives an empty name.
    return cut == std::string_view::npos ? whole : whole.substr(cut + 1);
}

std::size_t withoutSplitSequence(const char* text, std::size_t length) {
    // Walk back over at most three continuation bytes to the lead byte.
    std::size_t start = length;
    for (int back = 0; back < 4 && start > 0; ++back) {
        --start;
        const auto byte = static_cast<unsigned char>(text[start]);
        if ((byte & 0xC0) != 0x80) {
            const std::size_t need = sequenceLength(byte);
            // With length 2047 and a three-byte lead at 2046, 3 > 1, so the cut moves to 2046.
            // With the lead at 2044 the sequence is complete and 2047 stays. An invalid lead needs
            // 0 and is kept.
            return need > length - start ? start : length;
        }
    }
    // Reached for empty text or when no lead byte turns up within four steps; the length is
    // unchanged.
    return length;
}

}  // namespace zorv

DefaultLogFormatter::DefaultLogFormatter(zorv::LogContext context) : context_(context) {}

std::string DefaultLogFormatter::format(const char* file, int line, const char* format, va_list args) {
    char message[kBufferSize];
    std::memset(message, 0, sizeof message);
    const int messageWritten = format ? std::vsnprintf(message, sizeof message, format, args) : 0;
    const std::size_t messageLength = zorv::keptLength(message, messageWritten);

    char location[kBufferSize];
    const std::string_view base = zorv::sourceBaseName(file);
    // The view carries its own length, hence "%.*s". A null file gives an empty name, as in
    // "[:12]".
    const int locationWritten = std::snprintf(location, sizeof location, "\t[%.*s:%d]\n",
                                              static_cast<int>(base.size()), base.data(), line);
    const std::size_t locationLength = zorv::keptLength(location, locationWritten);

    const std::string time = context_.now().toString(true, true, true, false).toStdString();
    // Two 32-bit ids take at most 8 hex digits each, so at most 21 characters are written and this
    // is never cut.
    char ids[32];
    const int idsLength = std::snprintf(ids, sizeof ids, "][%x:%x] ", context_.processId(), context_.threadId());

    std::string out;
    out.reserve(1 + time.size() + static_cast<std::size_t>(idsLength) + messageLength + locationLength);
    out += '[';
    out += time;
    out.append(ids, static_cast<std::size_t>(idsLength));
    out.append(message, messageLength);
    out.append(location, locationLength);
    return out;
}
