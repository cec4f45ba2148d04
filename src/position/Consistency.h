// Consistency checks of the position model, for tests and assertions.
//
// Each check returns an empty text when the state is consistent and
// otherwise a short description of the first fault it finds.  They read the
// whole board and allocate only to describe a fault: cheap enough to run
// after every make and unmake in a build with assertions, but not meant for
// a release build's hot paths.
//
// How much can be demanded depends on who last wrote the state:
//
// - SearchBoardFault holds after every MakeMove, UnmakeMove and
//   RestorePosition, whoever calls them.
// - SearchPositionFault adds the kings; it holds at the nodes of a search
//   (and in the root preparation, the pre-scoring and the quiescence lists),
//   once the move leading to the ply has been made.  It does not hold on the
//   scratch plies of the game-level callers (user and book moves, the end of
//   game test, the thinking output's line), which do not keep the king
//   squares and find the kings on the board instead.
// - GamePositionFault holds for the game position whenever the front end
//   hands it to a search or plays a move on it.
#pragma once

#include <string>

#include "position/Position.h"

namespace tarvolen {

// SearchBoard and the state a move writes for 'ply':
// - every cell off the 64 playing squares holds Border;
// - every playing square holds a piece code (1..6, 11..16) or Empty;
// - each side has at most 16 men and at most one king (the primitives are
//   also used on boards without kings, e.g. by tests of single pieces);
// - both digits of CastleRights[ply] are 0..3 (tens: top, units: bottom);
// - EpFile[ply] is a column 0..7 or 10.
std::string SearchBoardFault(const Position& pos, int ply);

// SearchBoardFault, exactly one king per side, and TopKingSquare[ply] /
// BottomKingSquare[ply] naming the squares those kings stand on.  The king
// squares of a ply are written by the move that leads to it (or by the root
// set-up), so this holds only once that move has been made.
std::string SearchPositionFault(const Position& pos, int ply);

// GameBoard with the state of ply 0: the board as in SearchBoardFault with
// exactly one king per side, CastleRights[0] and EpFile[0] as above, and
// TopInCheck[0] / BottomInCheck[0] equal to 1 exactly when that king is
// attacked (inside a search the in-check entries of later plies are attacker
// counts, and are not examined).  The king squares of ply 0 are not
// examined either: only the preparation of a search refreshes them.
std::string GamePositionFault(const Position& pos);
// The same, in the form the assertion macro calls (the ply is always 0).
inline std::string GamePositionFaultAt(const Position& pos, int) { return GamePositionFault(pos); }

namespace detail {
// Prints the fault with its place and aborts.
[[noreturn]] void PositionAssertionFailed(const std::string& fault, int ply, const char* file, int line);
}  // namespace detail

}  // namespace tarvolen

// Assertions: abort with the fault text when the check finds one; nothing at
// all (not even the evaluation of the arguments) when NDEBUG is defined.
#ifdef NDEBUG
#define TARVOLEN_ASSERT_NO_FAULT(check, pos, ply) ((void)0)
#else
#define TARVOLEN_ASSERT_NO_FAULT(check, pos, ply)                                                    \
    do {                                                                                             \
        const int tarvolenPly_ = (ply);                                                              \
        const std::string tarvolenFault_ = check((pos), tarvolenPly_);                               \
        if (!tarvolenFault_.empty())                                                                 \
            ::tarvolen::detail::PositionAssertionFailed(tarvolenFault_, tarvolenPly_, __FILE__, __LINE__); \
    } while (false)
#endif

// The position of a search node at 'ply' (see SearchPositionFault).
#define TARVOLEN_ASSERT_POSITION(pos, ply) TARVOLEN_ASSERT_NO_FAULT(::tarvolen::SearchPositionFault, pos, ply)
// The game position (see GamePositionFault).
#define TARVOLEN_ASSERT_GAME(pos) TARVOLEN_ASSERT_NO_FAULT(::tarvolen::GamePositionFaultAt, pos, 0)
// The search board after a make, unmake or restore (see SearchBoardFault).
#define TARVOLEN_ASSERT_SEARCH_BOARD(pos, ply) TARVOLEN_ASSERT_NO_FAULT(::tarvolen::SearchBoardFault, pos, ply)
