// Text files in the engine's working folder: the configuration and the book
// are read line by line, the log is created and appended to.  Files are opened
// and closed around each use; nothing stays open between uses.
#pragma once

#include <cstdio>
#include <string>
#include <initializer_list>
#include <string_view>
#include <utility>
#include <vector>

#include "runtime/Console.h"
#include "runtime/Text.h"

namespace tarvolen {

// A text file opened for reading, closed when the reader goes away.
class TextReader {
public:
    TextReader() = default;
    explicit TextReader(std::FILE* file) : file_(file) {}
    TextReader(TextReader&& other) noexcept : file_(other.file_) { other.file_ = nullptr; }
    TextReader& operator=(TextReader&& other) noexcept;
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;
    ~TextReader() { close(); }

    bool isOpen() const { return file_ != nullptr; }
    // Reads the next line (first 255 characters kept, line end and a carriage
    // return before it dropped).  At the end of the file the line is empty and
    // the result false.
    bool readLine(ShortText& line);
    // True when no character is left to read.
    bool atEnd();
    void close();

private:
    std::FILE* file_ = nullptr;
};

class TextFiles {
public:
    // Files are looked up in 'folder' (the current directory by default);
    // a file to read that is not there is looked for in each of
    // 'readFallbacks' in turn (the program's own folder, its data folder).
    // Files are written in 'folder' only.
    explicit TextFiles(std::string folder = ".", std::vector<std::string> readFallbacks = {})
        : folder_(std::move(folder)), readFallbacks_(std::move(readFallbacks)) {}

    TextReader openForReading(std::string_view name) const;
    // The path openForReading opens for 'name', or an empty text when the
    // file is in none of the folders.
    std::string readPathOf(std::string_view name) const;
    // Creates (or empties) the file and writes the given lines; false on failure.
    bool create(std::string_view name, std::initializer_list<std::string_view> lines) const;
    // Appends one line, opening and closing the file; false on failure.
    bool appendLine(std::string_view name, std::string_view line) const;

    std::string pathOf(std::string_view name) const;

private:
    std::string folder_;
    std::vector<std::string> readFallbacks_;
};

// The folder holding the running program, or an empty text when the system
// does not say.
std::string ExecutableFolder();

}  // namespace tarvolen
