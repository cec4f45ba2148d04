/*
 * Opens, reads and writes text files through C streams, each path being a folder and a name joined
 * by one slash. Reading takes the first path that exists, the working folder before each fallback
 * in order; writing uses the working folder alone. A TextReader owns its stream and closes it when
 * destroyed.
 */
#include "runtime/Files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <array>

namespace tarvolen {

TextReader& TextReader::operator=(TextReader&& other) noexcept {
    if (this != &other) {
        // The stream already held is closed before taking the other's, and the other is left empty
        // so that its destructor closes nothing.
        close();
        file_ = other.file_;
        other.file_ = nullptr;
    }
    return *this;
}

bool TextReader::readLine(ShortText& line) {
    line.clear();
    if (file_ == nullptr) return false;
    return ReadStreamLine(file_, line) == ReadStatus::Line;
}

bool TextReader::atEnd() {
    if (file_ == nullptr) return true;
    // Peeks one character and pushes it back, so the next readLine still sees it.
    int c = std::fgetc(file_);
    if (c == EOF) return true;
    std::ungetc(c, file_);
    return false;
}

void TextReader::close() {
    if (file_ != nullptr) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

std::string TextFiles::pathOf(std::string_view name) const {
    std::string path = folder_;
    // A folder already ending in a slash gets no second one; an empty folder leaves the bare name.
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    return path;
}

namespace {
std::string Joined(const std::string& folder, std::string_view name) {
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    return path;
}

bool Exists(const std::string& path) {
    struct stat info;
    return ::stat(path.c_str(), &info) == 0;
}
}  // namespace

std::string TextFiles::readPathOf(std::string_view name) const {
    const std::string own = pathOf(name);
    if (Exists(own)) return own;
    for (const std::string& folder : readFallbacks_) {
        const std::string path = Joined(folder, name);
        if (Exists(path)) return path;
    }
    return std::string();
}

TextReader TextFiles::openForReading(std::string_view name) const {
    const std::string path = readPathOf(name);
    return TextReader(path.empty() ? nullptr : std::fopen(path.c_str(), "rb"));
}

std::string ExecutableFolder() {
    std::array<char, 4096> buffer{};
    // readlink does not end the text with a zero, so its length n is used instead.
    const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return std::string();
    std::string path(buffer.data(), static_cast<std::size_t>(n));
    const std::size_t slash = path.rfind('/');
    // For a program at the root, such as /prog, the slash is at 0 and the folder is "/" rather
    // than empty.
    return slash == std::string::npos ? std::string() : path.substr(0, slash == 0 ? 1 : slash);
}

namespace {
bool WriteLine(std::FILE* file, std::string_view line) {
    return std::fwrite(line.data(), 1, line.size(), file) == line.size() && std::fputc('\n', file) != EOF;
}
}  // namespace

bool TextFiles::create(std::string_view name, std::initializer_list<std::string_view> lines) const {
    std::FILE* file = std::fopen(pathOf(name).c_str(), "wb");
    if (file == nullptr) return false;
    bool ok = true;
    // After a failed write the remaining lines are skipped, but the file is still closed.
    for (std::string_view line : lines) ok = ok && WriteLine(file, line);
    return (std::fclose(file) == 0) && ok;
}

bool TextFiles::appendLine(std::string_view name, std::string_view line) const {
    std::FILE* file = std::fopen(pathOf(name).c_str(), "ab");
    if (file == nullptr) return false;
    bool ok = WriteLine(file, line);
    return (std::fclose(file) == 0) && ok;
}

}  // namespace tarvolen
