// The engine's console: line-oriented standard input and output.
//
// The engine talks to the outside only through this interface, so tests can
// feed scripted lines and read back exactly what was written.  Every written
// line is complete and flushed at once: a GUI reading the pipe sees each line
// as soon as it is printed.
#pragma once

#include <cstdio>
#include <string_view>

#include "runtime/Text.h"

namespace tarvolen {

enum class ReadStatus { Line, EndOfInput, Error };

class Console {
public:
    virtual ~Console() = default;
    // Reads one line (at most 255 characters are kept; the rest of a longer line
    // is discarded).  The line end is consumed and never part of the line; a
    // carriage return before the line feed belongs to the line end.
    virtual ReadStatus readLine(ShortText& line) = 0;
    virtual void writeLine(std::string_view text) = 0;
    // Diagnostics that must not reach a GUI reading standard output.
    virtual void writeError(std::string_view text) = 0;
};

// Reads lines from a C stream, keeping the first 255 characters of each and
// dropping a carriage return that ends it.  Shared by the console and by the
// text-file reader so that both treat line ends the same way.
ReadStatus ReadStreamLine(std::FILE* stream, ShortText& line);

class StdConsole final : public Console {
public:
    ReadStatus readLine(ShortText& line) override;
    void writeLine(std::string_view text) override;
    void writeError(std::string_view text) override;
};

}  // namespace tarvolen
