// A fresh, empty folder for one test, removed afterwards.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace tarvolen::testing {

// Copying is deleted because each copy's destructor would remove the same folder.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    std::string str() const { return path_.string(); }
    void write(std::string_view name, std::string_view content) const;
    std::string read(std::string_view name) const;
    // Checks a path inside this folder; an absolute 'name' would replace the folder path.
    bool exists(std::string_view name) const { return std::filesystem::exists(path_ / name); }

private:
    std::filesystem::path path_;
};

}  // namespace tarvolen::testing
