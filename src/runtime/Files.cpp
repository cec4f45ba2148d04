#include "runtime/Files.h"

namespace tarvolen {

TextReader& TextReader::operator=(TextReader&& other) noexcept {
    if (this != &other) {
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
    if (!path.empty() && path.back() != '/') path += '/';
    path += name;
    return path;
}

TextReader TextFiles::openForReading(std::string_view name) const {
    return TextReader(std::fopen(pathOf(name).c_str(), "rb"));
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
