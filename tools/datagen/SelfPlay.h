// One self-play game of the strong search against itself, from an opening of
// the book and a few random plies, and the quiet positions it yields as
// training records.  Everything a game does follows from the options, the
// book and its number: the same game comes out on any thread, in any run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "RealBoard.h"
#include "TrainingData.h"

namespace tarvolen::datagen {

struct SelfPlayOptions {
    std::uint64_t seed = 1;
    std::uint64_t nodes = 8000;        // per move; the search stops at its next poll after them
    int randomPliesMin = 2;            // random legal plies after the book's prefix
    int randomPliesMax = 8;
    int openingMargin = 300;           // an opening whose first search says more (cp) is drawn again
    int winScore = 1000;               // a win once this many centipawns ...
    int winPlies = 4;                  // ... were said in so many consecutive plies (both sides)
    int drawScore = 10;                // a draw once scores within this ...
    int drawPlies = 16;                // ... for so many consecutive plies ...
    int drawFromPly = 80;              // ... from this ply of the game on
    int maxPlies = 400;                // a game this long is a draw
    int hashMegabytes = 8;             // each player's tables
    bool network = false;              // the strong search evaluates with the built-in network

    // Empty when the values can be used, otherwise what is wrong.
    std::string Fault() const;
    // The options that shape the data, as the file's header keeps them.
    std::string SettingsText(std::uint64_t bookKey) const;
};

// The book's lines as real moves, and a key of their content.
struct OpeningBook {
    std::vector<std::vector<RealMove>> lines;
    std::uint64_t key = 0;
};

// Reads a file of coordinate-move lines from the initial position ('#'
// starts a comment, blank lines are skipped) and checks that every move is
// legal.  Empty on success, otherwise the file, line and move at fault.
std::string ReadOpeningBook(const std::string& path, OpeningBook& book);

// The game's own random numbers, drawn from (seed, game, attempt).
class GameRandom {
public:
    GameRandom(std::uint64_t seed, std::uint32_t game, std::uint32_t attempt);
    std::uint64_t Next();
    // 0..range-1 (0 when range is 0).
    std::uint32_t Below(std::uint32_t range);

private:
    std::uint64_t state_;
};

// Whether a searched position makes a record: the side to move is not in
// check, the chosen move is no capture or promotion, and the score is no mate.
bool IsQuietRecord(bool inCheck, const TrainingPosition& position, const RealMove& best, int score);

// Openings tried for one game before it is given up (its block then has no
// record and the ending NoOpening).
inline constexpr int MaxOpeningAttempts = 100;

struct PlayedGame {
    GameBlock block;                  // the result, the ending and the quiet records
    int plies = 0;                    // half-moves of the whole game, the opening's included
    int searches = 0;
    std::uint64_t nodes = 0;
    int openingAttempts = 0;
    std::vector<RealMove> moves;      // the game from the initial position
};

// Plays game 'number'.
PlayedGame PlayTrainingGame(const SelfPlayOptions& options, const OpeningBook& book, std::uint32_t number);

}  // namespace tarvolen::datagen
