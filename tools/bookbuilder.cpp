// bookbuilder INPUT OUTPUT: writes the opening book OUTPUT (Tarvolen.bk) from
// the list of game lines INPUT.  Lines with a bad move are reported on
// standard error and left out; the exit code is 0 then as well.  It is 1 when
// a file cannot be read or written or the book would be too large, 2 on wrong
// usage.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "frontend/Book.h"
#include "frontend/BookBuilder.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: bookbuilder INPUT OUTPUT\n";
        return 2;
    }
    const std::string inputPath = argv[1], outputPath = argv[2];

    std::ifstream input(inputPath, std::ios::binary);
    if (!input) {
        std::cerr << "bookbuilder: cannot read " << inputPath << "\n";
        return 1;
    }
    std::ostringstream content;
    content << input.rdbuf();
    if (input.bad()) {
        std::cerr << "bookbuilder: error reading " << inputPath << "\n";
        return 1;
    }

    const tarvolen::OpeningList list = tarvolen::ReadOpeningList(content.str());
    for (const std::string& problem : list.problems) std::cerr << inputPath << ": " << problem << " (line left out)\n";

    const std::vector<std::string> entries = tarvolen::BookEntries(list.lines);
    if (tarvolen::ExaminedBookEntries(entries).size() > static_cast<std::size_t>(tarvolen::MaxBookEntries)) {
        std::cerr << "bookbuilder: more than " << tarvolen::MaxBookEntries << " entries\n";
        return 1;
    }
    const std::string text = tarvolen::BookText(entries);

    // Written beside the target and renamed, so that a failed write never
    // leaves a half-written book behind.
    const std::string temporary = outputPath + ".tmp";
    {
        std::ofstream output(temporary, std::ios::binary | std::ios::trunc);
        output << text;
        output.close();
        if (!output) {
            std::remove(temporary.c_str());
            std::cerr << "bookbuilder: cannot write " << outputPath << "\n";
            return 1;
        }
    }
    if (std::rename(temporary.c_str(), outputPath.c_str()) != 0) {
        std::remove(temporary.c_str());
        std::cerr << "bookbuilder: cannot write " << outputPath << "\n";
        return 1;
    }
    std::cout << "bookbuilder: " << entries.size() << " book lines from " << list.lines.size() << " game lines, "
              << list.problems.size() << " left out\n";
    return 0;
}
