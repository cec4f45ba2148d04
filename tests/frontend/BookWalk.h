// The entries the engine's book reader examines in a book text, each cut at
// its 'e': shared by the lookup's and the builder's tests.
#pragma once

#include <string>
#include <vector>

#include "frontend/Book.h"
#include "support/TempDir.h"

namespace tarvolen::testing {

inline std::vector<std::string> ExaminedEntries(const std::string& book) {
    TempDir dir;
    dir.write("Tarvolen.bk", book);
    BookReader reader(TextFiles(dir.str()).openForReading("Tarvolen.bk"));
    std::vector<std::string> seen;
    for (int e = 0; reader.advance(); ++e) {
        const std::string entry = reader.entry().str();
        seen.push_back(entry.substr(0, entry.find('e')));
        if (reader.fileEnded() || e >= LastBookEntryIndex) break;
    }
    return seen;
}

}  // namespace tarvolen::testing
