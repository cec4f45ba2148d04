// A data run: self-play games written in the order of their numbers to one
// file in the output folder, games played on several threads at once, a
// killed run continued where its complete games end, and positions already
// in the data set left out.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "SelfPlay.h"

namespace tarvolen::datagen {

// The data file's name in the output folder.
inline constexpr const char* DataFileName = "data.tvd";

struct RunOptions {
    std::string outFolder;
    std::uint32_t games = 1000;  // games in the whole data set, those of earlier runs included
    int threads = 1;
    std::string bookPath;
    double progressSeconds = 30;  // between progress lines
};

struct RunReport {
    bool ok = false;
    std::string error;
    std::uint32_t gamesBefore = 0;        // complete games found in the file
    std::uint32_t gamesPlayed = 0;        // by this run
    std::uint64_t positionsBefore = 0;
    std::uint64_t positionsWritten = 0;   // by this run
    std::uint64_t duplicatesDropped = 0;  // by this run
    std::uint64_t bytesDropped = 0;       // an incomplete game cut off the end of the file
    std::uint32_t wins = 0, draws = 0, losses = 0;  // of the whole data set, White's view
    double seconds = 0;
};

// Plays the data set's games that the file does not hold yet.  Progress goes
// to 'progress' (nothing when null).
RunReport RunGenerator(const SelfPlayOptions& options, const RunOptions& run, std::FILE* progress);

}  // namespace tarvolen::datagen
