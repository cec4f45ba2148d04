// The engine's console: line-oriented standard input and output.
//
// The engine talks to the outside only through this interface, so tests can
// feed scripted lines and read back exactly what was written.  Every written
// line is complete and flushed at once: a GUI reading the pipe sees each line
// as soon as it is printed.
#pragma once

#include <array>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

#include "runtime/Text.h"

namespace tarvolen {

enum class ReadStatus { Line, EndOfInput, Error };

// The longest line readLongLine keeps: room for a move list of thousands of
// moves.
inline constexpr std::size_t MaxLongLine = 1 << 20;

class Console {
public:
    virtual ~Console() = default;
    // Reads one line (at most 255 characters are kept; the rest of a longer line
    // is discarded).  The line end is consumed and never part of the line; a
    // carriage return before the line feed belongs to the line end.
    virtual ReadStatus readLine(ShortText& line) = 0;
    // Reads one whole line however long (up to MaxLongLine characters; the
    // rest is discarded), for protocols whose lines outgrow 255 characters
    // (a game's move list).  Line ends as in readLine.
    virtual ReadStatus readLongLine(std::string& line) = 0;
    // Whether readLine would return at once: a whole line, the end of input
    // or an error is waiting.  Lets a search listen for commands between
    // its slices without ever blocking.
    virtual bool lineWaiting() = 0;
    virtual void writeLine(std::string_view text) = 0;
    // Diagnostics that must not reach a GUI reading standard output.
    virtual void writeError(std::string_view text) = 0;
};

// Reads lines from a C stream, keeping the first 255 characters of each and
// dropping a carriage return that ends it.  Shared by the console and by the
// text-file reader so that both treat line ends the same way.
ReadStatus ReadStreamLine(std::FILE* stream, ShortText& line);

// Standard input read through a buffer of its own (not the C stream), so
// that whether a line is waiting can be told without blocking.
class StdConsole final : public Console {
public:
    ReadStatus readLine(ShortText& line) override;
    ReadStatus readLongLine(std::string& line) override;
    bool lineWaiting() override;
    void writeLine(std::string_view text) override;
    void writeError(std::string_view text) override;

private:
    // Reads what standard input has into the buffer; with 'wait' false only
    // when that cannot block.  False when nothing more will come (end of
    // input or an error, which are then remembered).
    bool fill(bool wait);
    // Reads one line, handing each character of it to 'keep'.
    template <typename Keep>
    ReadStatus readInto(Keep&& keep, std::size_t& rawLength, bool& lastWasReturn);

    std::array<char, 4096> buffer_{};
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    bool ended_ = false;
    bool failed_ = false;
};

}  // namespace tarvolen
