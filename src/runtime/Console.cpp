#include "runtime/Console.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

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

bool StdConsole::fill(bool wait) {
    if (ended_ || failed_) return false;
    if (begin_ > 0) {
        // Keep the unread part at the front.
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == buffer_.size()) return true;  // full: a very long line, read on
    if (!wait) {
        pollfd input{STDIN_FILENO, POLLIN, 0};
        if (::poll(&input, 1, 0) <= 0) return true;  // nothing waiting yet
    }
    for (;;) {
        const ssize_t n = ::read(STDIN_FILENO, buffer_.data() + end_, buffer_.size() - end_);
        if (n > 0) {
            end_ += static_cast<std::size_t>(n);
            return true;
        }
        if (n == 0) {
            ended_ = true;
            return false;
        }
        if (errno == EINTR) continue;
        failed_ = true;
        return false;
    }
}

template <typename Keep>
ReadStatus StdConsole::readInto(Keep&& keep, std::size_t& rawLength, bool& lastWasReturn) {
    rawLength = 0;
    lastWasReturn = false;
    bool sawAnything = false;
    for (;;) {
        if (begin_ == end_) {
            if (!fill(true)) {
                if (failed_) return ReadStatus::Error;
                if (!sawAnything) return ReadStatus::EndOfInput;
                return ReadStatus::Line;  // last line without a line end
            }
            continue;
        }
        const char c = buffer_[begin_++];
        sawAnything = true;
        if (c == '\n') return ReadStatus::Line;
        ++rawLength;
        lastWasReturn = (c == '\r');
        keep(c);
    }
}

ReadStatus StdConsole::readLine(ShortText& line) {
    line.clear();
    std::size_t rawLength = 0;  // characters of this line, however many were kept
    bool lastWasReturn = false;
    const ReadStatus status = readInto([&](char c) { line.append(c); }, rawLength, lastWasReturn);
    // A carriage return right before the line end is part of the line end
    // (FixedText keeps only the first 255 characters).
    if (status == ReadStatus::Line && lastWasReturn) line.cut(rawLength - 1);
    return status;
}

ReadStatus StdConsole::readLongLine(std::string& line) {
    line.clear();
    std::size_t rawLength = 0;
    bool lastWasReturn = false;
    const ReadStatus status = readInto(
        [&](char c) {
            if (line.size() < MaxLongLine) line.push_back(c);
        },
        rawLength, lastWasReturn);
    if (status == ReadStatus::Line && lastWasReturn && rawLength <= MaxLongLine) line.pop_back();
    return status;
}

bool StdConsole::lineWaiting() {
    auto whole = [&] {
        for (std::size_t i = begin_; i < end_; ++i)
            if (buffer_[i] == '\n') return true;
        return false;
    };
    if (whole() || ended_ || failed_) return true;
    if (!fill(false)) return true;  // the end of input or an error is waiting
    return whole() || end_ - begin_ == buffer_.size();
}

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
