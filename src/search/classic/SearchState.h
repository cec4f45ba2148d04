// The search's ply stack and driver state.
//
// The search is one loop over per-ply records instead of a recursive routine:
// a "call" or "return" is a change of CurrentPly plus a few flags, so the walk
// can stop at a checkpoint, hand control back to the main loop and later
// resume exactly where it stopped.  Every array has an entry per ply 0..60;
// the root is ply 1, the top side (the engine) moves at odd plies.
#pragma once

#include <cstdint>

#include "position/Attacks.h"
#include "position/Generate.h"
#include "position/Keys.h"
#include "position/Position.h"
#include "search/Scores.h"

namespace tarvolen {

inline constexpr std::int16_t FreshNode = 252;  // SearchMoveIndex of a node not yet set up
// LegalCountdown of every ply at the start of a root or an iteration, and of
// a node whose set-up does not count its legal moves (a count starting there
// never reaches -1, the mark of a stalemate).
inline constexpr std::int16_t NotCounted = 254;
inline constexpr std::int16_t CountdownOff = 250;

// The ply stack ends here: a node at this ply is scored statically.  The
// plies beyond it are scratch space (ScratchPly).
inline constexpr int DeepestPly = 56;

// A draw score for the fifty-move rule on the search path: counted as a
// repetition however few positions actually repeat.
inline constexpr int FiftyMoveRepetitions = 10;

// PreviousScore while the root is unstable: no iteration score comes near
// it, so the longer time limit holds until the iteration is complete.
inline constexpr std::int16_t UnstableRootScore = 32400;
// Sixteenths of a ply earned by a check; 16 make one ply of extension.
inline constexpr std::int16_t CheckCreditPerCheck = 14;

// What a node is doing about the null move: nothing, searching the null move
// (the opponent moves twice), or verifying a null move's cut with a
// shallower search of the real moves.
enum class NullMoveStage : std::uint8_t { None, NullMove, Verification };

// Which edge of the aspiration window the root's score last fell on.
enum class WindowFailure : std::uint8_t { None, Low, High };

struct SearchState {
    // --- per ply --------------------------------------------------------
    PlyArray<std::int16_t> SearchMoveIndex{};  // slot being searched; FreshNode before set-up
    PlyArray<std::int16_t> BestScore{};        // best score so far (fail-soft)
    PlyArray<std::int16_t> PlyBound{};         // bound of the side to move at this ply
    PlyArray<bool> ChildReturned{};            // the child at ply+1 has backed up its score
    PlyArray<std::int16_t> LegalCountdown{};   // -1 after the loop means stalemate
    PlyArray<std::uint8_t> BestFrom{};
    PlyArray<std::uint8_t> BestTo{};
    PlyArray<MovePair> Killer1{};
    PlyArray<MovePair> Killer2{};
    PlyArray<NullMoveStage> NullMoveMarker{};
    PlyArray<std::uint8_t> SavedLastMoveIndex{};
    PlyArray<std::int16_t> CheckCredit{};  // sixteenths of a ply
    PlyArray<std::uint8_t> CheckExtensions{};
    PlyArray<bool> ExtendedHere{};        // the horizon was moved past this ply here
    PlyArray<bool> CheckingQuiescence{};  // a quiescence node that also searches checks
    // 1 when the side to move at the ply has its king attacked.  Unlike the
    // in-check flags of the position, which the quiescence search leaves at 0
    // where it does not ask, this is known at every node that was set up.
    PlyArray<std::uint8_t> KingAttacked{};
    // The men that attack the king of the side to move, listed by the
    // first reply's set-up at a node where KingAttacked is set.
    PlyArray<AttackerSquares> Checkers{};
    PlyArray<bool> CheckersKnown{};
    // The board sums of the node's key, and whether this ply's node has
    // formed them (a child then only adds what its move changed).
    PlyArray<KeySums> PlyKeySums{};
    PlyArray<bool> KeySumsKnown{};
    PlyArray<std::uint32_t> PlyKey{};
    PlyArray<std::uint16_t> PlyLock{};
    PlyArray<std::uint8_t> PlyLock8{};

    // --- move ordering inputs read by the generators ----------------------
    MovePair HashMove = NoMove;  // move of the last matching hash entry

    // --- driver scalars ---------------------------------------------------
    std::uint8_t ResumePly = 1;
    std::uint8_t IterationDepth = 2;
    std::uint8_t Horizon = 2;
    std::uint8_t NominalHorizon = 2;
    std::uint8_t NullMovePly = 0;  // never cleared: its parity chooses quiescence lists
    std::uint8_t BestRootIndex = 0;
    std::int16_t Score = 0;
    std::int16_t WindowLow = 0;
    std::int16_t WindowHigh = 0;
    std::uint8_t WidenStep = 0;
    WindowFailure WindowState = WindowFailure::None;
    std::uint8_t RestartCount = 0;
    std::int16_t PreviousScore = 0;
    std::int16_t StaticRootScore = 0;
    bool RootFinished = false;  // the iteration is complete
    bool StopSearch = false;
    std::int16_t ReturnCounter = 0;
    std::uint64_t NodeCount = 0;  // 0 exactly when no turn is in progress
    std::uint64_t QuiescenceCount = 0;
    std::uint8_t MaxPlyReached = 0;
    std::uint8_t RepetitionCount = 0;
    bool NeedBoardSave = false;  // the node set-up has not saved the board yet
    // The root position is one the check tests after a move can build on:
    // the side not to move is not in check there.
    bool ShortCheckTests = false;

    // --- root flags -------------------------------------------------------
    bool TopEndgame = false;  // no null move for a side with this little material
    bool BottomEndgame = false;
    std::uint8_t CheckExtensionLimit = 1;
    bool AvoidNullMove = false;
    bool TopPawnOnSeventh = false;  // at the root already
    bool BottomPawnOnSeventh = false;
    std::uint32_t RootSignaturePawns = 0;
    std::uint32_t RootSignatureMen = 0;

    // --- time ---------------------------------------------------------------
    std::int64_t TimeLimit = 0;
    std::int64_t SpeedReference = 0;
    std::uint64_t SpeedNodes = 0;  // the node count at the strong search's last pause
    std::uint8_t ThinkFactor = 75;
};

// The ordering hints for a list generated at 'ply': the current hash move,
// the ply's killers (and those of two plies back beyond ply 3), and the
// square the previous ply's move went to, unless that move was a null move.
inline OrderingHints OrderingHintsAt(const Position& pos, const SearchState& s, int ply) {
    OrderingHints hints;
    hints.hashMove = s.HashMove;
    hints.killer1 = s.Killer1[ply];
    hints.killer2 = s.Killer2[ply];
    if (ply > 3) {
        hints.olderKillers = true;
        hints.olderKiller1 = s.Killer1[ply - 2];
        hints.olderKiller2 = s.Killer2[ply - 2];
    }
    if (ply >= 1 && s.NullMoveMarker[ply - 1] != NullMoveStage::NullMove) {
        const int previous = s.SearchMoveIndex[ply - 1];
        if (previous >= 0 && previous < MoveSlots) hints.recaptureSquare = pos.Moves.to(previous, ply - 1);
    }
    return hints;
}

}  // namespace tarvolen
