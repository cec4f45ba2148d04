/*
 * Makes a uniquely named folder under the system temporary folder with mkdtemp, which fills in the
 * XXXXXX inside the buffer it is given. The destructor removes the folder with everything in it
 * and ignores errors, so it never throws.
 */
#include "support/TempDir.h"

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace tarvolen::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarvolen-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

// Replaces any file of that name; a failure to open or write is not reported.
void TempDir::write(std::string_view name, std::string_view content) const {
    std::ofstream file(path_ / name, std::ios::binary);
    file << content;
}

std::string TempDir::read(std::string_view name) const {
    std::ifstream file(path_ / name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

}  // namespace tarvolen::testing
