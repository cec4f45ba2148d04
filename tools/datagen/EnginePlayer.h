// One side of a self-play game: a whole engine of its own (settings, game,
// transposition and pawn tables, search driver) that plays one colour with
// the strong search at a fixed number of nodes a move.
//
// This is the only place where the generator drives the search: the rest
// sees the player's Game and the choice it returns.
#pragma once

#include <cstdint>
#include <memory>

#include "position/Game.h"
#include "position/Position.h"

namespace tarvolen::datagen {

// What one search chose, in the squares of the player's own game board (on
// which the player is the top side).
struct SearchChoice {
    bool hasMove = false;           // false: no legal move (mate or stalemate)
    Square from = NoSquare;
    Square to = NoSquare;
    PieceCode promotion = 0;        // the piece a pawn becomes on the last row (top codes)
    int score = 0;                  // centipawns from the player's view; mates beyond 31000
    std::uint64_t nodes = 0;
};

// Scores beyond this are mates (the search's bound for mate scores).
int MateScoreLimit();

class EnginePlayer {
public:
    // The engine's tables take hashMegabytes (4 to 64, as the UCI option).
    // With 'network' the strong search evaluates with the built-in network.
    EnginePlayer(int hashMegabytes, bool network);
    ~EnginePlayer();
    EnginePlayer(const EnginePlayer&) = delete;
    EnginePlayer& operator=(const EnginePlayer&) = delete;

    // A new game from the initial position, the player playing 'white' or
    // Black: its own pieces are the top side of its board.
    void NewGame(bool white);

    // The game as the player sees it.  Both sides' moves are played on it;
    // the player searches when its own side is to move.
    Game& game();
    const Game& game() const;

    // Searches the game position, whose side to move must be the player's,
    // until at least 'nodes' nodes (the search stops at its next poll, about
    // every thousand nodes) and returns the move it would play.
    SearchChoice Search(std::uint64_t nodes);

private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace tarvolen::datagen
