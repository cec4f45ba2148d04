#include "runtime/Console.h"

namespace tarvolen {

ReadStatus ReadStreamLine(std::FILE* stream, ShortText& line) {
    line.clear();
    std::size_t rawLength = 0;  // characters of this line, however many were kept
    bool lastWasReturn = false;
    bool sawAnything = false;
    for (;;) {
        int c = std::fgetc(stream);
        if (c == EOF) {
            if (std::ferror(stream)) return ReadStatus::Error;
            if (!sawAnything) return ReadStatus::EndOfInput;
            break;  // last line without a line end
        }
        sawAnything = true;
        if (c == '\n') break;
        ++rawLength;
        lastWasReturn = (c == '\r');
        line.append(static_cast<char>(c));  // FixedText keeps only the first 255
    }
    // A carriage return right before the line end is part of the line end.
    if (lastWasReturn) line.cut(rawLength - 1);
    return ReadStatus::Line;
}

ReadStatus StdConsole::readLine(ShortText& line) { return ReadStreamLine(stdin, line); }

void StdConsole::writeLine(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void StdConsole::writeError(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

}  // namespace tarvolen
