// The step loop of the search: node dispatch, the move step, the node end
// with its back-up into the parent, the root's aspiration windows, and the
// end of an iteration.
#include "search/classic/Search.h"

#include <algorithm>

#include "eval/Evaluate.h"
#include "position/Keys.h"
#include "position/MakeMove.h"
#include "search/classic/SearchInternal.h"
#include "search/classic/SearchSide.h"

namespace tarvolen {

using detail::SearchSide;

PositionSignature ComputeSignature(const Position& pos) {
    PositionSignature sig;
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            const PieceCode code = pos.SearchBoard[SquareAt(row, column)];
            if (code == TopPawn || code == BottomPawn) sig.pawns += code * IndexKeys[8 * row + column];
            if ((code >= 1 && code <= 6) || (code >= 11 && code <= 16)) sig.men += 1;
        }
    }
    return sig;
}

void SetUpRootBoard(Position& pos) {
    CopyGameToSearch(pos);
    pos.CastleRights[1] = pos.CastleRights[0];
    pos.EpFile[1] = pos.EpFile[0];
    pos.CastleRights[2] = pos.CastleRights[0];
    pos.EpFile[2] = NoEnPassant;
    SavePosition(pos, 0);
    SavePosition(pos, 1);
    SavePosition(pos, 2);
    pos.TopKingSquare[1] = pos.TopKingSquare[0];
    pos.BottomKingSquare[1] = pos.BottomKingSquare[0];
    pos.TopKingSquare[2] = pos.TopKingSquare[1];
    pos.BottomKingSquare[2] = pos.BottomKingSquare[1];
}

void SetAspirationWindow(SearchState& s, std::uint8_t speculativeStyle) {
    const int w = 12 + 6 * speculativeStyle;
    s.PlyBound[0] = static_cast<std::int16_t>(s.Score + w);
    s.PlyBound[1] = static_cast<std::int16_t>(s.Score - w);
    s.PlyBound[2] = s.PlyBound[0];
    s.WindowLow = s.PlyBound[1];
    s.WindowHigh = s.PlyBound[0];
}

namespace {

constexpr bool IsTopPly(int p) { return p % 2 == 1; }

// Moves slot 'from' of the root list to the front, the slots before it
// shifting up by one.
void MoveRootSlotToFront(Position& pos, int slot) {
    const std::uint8_t from = pos.Moves.from(slot, 1), to = pos.Moves.to(slot, 1), promo = pos.Moves.promotion(slot, 1);
    for (int i = slot; i > 0; --i) {
        pos.Moves.from(i, 1) = pos.Moves.from(i - 1, 1);
        pos.Moves.to(i, 1) = pos.Moves.to(i - 1, 1);
        pos.Moves.promotion(i, 1) = pos.Moves.promotion(i - 1, 1);
    }
    pos.Moves.from(0, 1) = from;
    pos.Moves.to(0, 1) = to;
    pos.Moves.promotion(0, 1) = promo;
}

void BestRootMoveToFront(SearchContext& c) {
    if (c.pos.LastMoveIndex[1] > 0 && c.s.BestRootIndex > 0) {
        MoveRootSlotToFront(c.pos, c.s.BestRootIndex);
        c.s.BestRootIndex = 0;
        c.s.BestFrom[1] = NoMoveSquare;
        c.s.BestTo[1] = NoMoveSquare;
    }
}

// A score computed in int back to the 16-bit width the ply stack keeps.
// Every caller's value lies within the root bounds widened by at most a few
// hundred, so nothing is cut.
std::int16_t ToScore(int v) { return static_cast<std::int16_t>(v); }

// How far past a failing score the window edge moves: a little at the first
// failure, more at the second, then to the root bound.
constexpr int FirstWidening = 75;
constexpr int SecondWidening = 240;
// The half-widths of the window around the score after a restart (the root
// failed high and low in one iteration): by restart count 1 and 4, 2 and 5,
// 3 and 6; later restarts search the full window.
constexpr int RestartNarrow = 50;
constexpr int RestartMedium = 150;
constexpr int RestartWide = 800;
// From the fourth restart on the table is cleared first; after the eighth
// the root is no longer restarted.
constexpr int RestartsBeforeClearing = 4;
constexpr int MaxRestarts = 8;

// A new best root move with score sc: aspiration-window handling.
void RootNewBest(SearchContext& c, int sc) {
    SearchState& s = c.s;
    bool handled = false;
    s.BestRootIndex = static_cast<std::uint8_t>(s.SearchMoveIndex[1]);
    s.Score = ToScore(sc);

    auto restart = [&] {
        s.SearchMoveIndex[1] = -1;
        s.WindowState = WindowFailure::None;
        s.RestartCount += 1;
        if (s.RestartCount >= RestartsBeforeClearing) c.hash.clear();
        int high = RootBound, low = -RootBound;
        int half = 0;
        switch (s.RestartCount) {
            case 1: case 4: half = RestartNarrow; break;
            case 2: case 5: half = RestartMedium; break;
            case 3: case 6: half = RestartWide; break;
            default: break;  // the full window
        }
        if (half != 0) {
            high = std::min(sc + half, static_cast<int>(RootBound));
            low = std::max(sc - half, -static_cast<int>(RootBound));
        }
        s.WindowHigh = ToScore(high);
        s.WindowLow = ToScore(low);
        s.PlyBound[0] = s.WindowHigh;
        s.PlyBound[1] = s.WindowLow;
        s.BestScore[1] = -InfiniteScore;
        c.observer.RootResultChanged();
        s.WidenStep = 0;
        s.PreviousScore = UnstableRootScore;
        handled = true;
        BestRootMoveToFront(c);
    };

    if (sc >= s.WindowHigh) {
        if (s.WindowState != WindowFailure::Low) {
            s.SearchMoveIndex[1] -= 1;
            int bound = RootBound;
            if (s.WidenStep == 0) bound = std::min(sc + FirstWidening, static_cast<int>(RootBound));
            if (s.WidenStep == 1) bound = std::min(sc + SecondWidening, static_cast<int>(RootBound));
            s.PlyBound[0] = ToScore(bound);
            s.WidenStep += 1;
            s.WindowState = WindowFailure::High;
            if (s.IterationDepth > 4) c.observer.RootResultChanged();
            s.WindowHigh = s.PlyBound[0];
            s.WindowLow = ToScore(sc - 1);
            s.BestScore[1] = -InfiniteScore;
            handled = true;
        } else if (s.IterationDepth > 2 && s.RestartCount < MaxRestarts) {
            restart();
        }
    }
    if (sc <= s.WindowLow) {
        if (s.WindowState != WindowFailure::High) {
            s.SearchMoveIndex[1] -= 1;
            int bound = -RootBound;
            if (s.WidenStep == 0) bound = std::max(sc - FirstWidening, -static_cast<int>(RootBound));
            if (s.WidenStep == 1) bound = std::max(sc - SecondWidening, -static_cast<int>(RootBound));
            s.PlyBound[1] = ToScore(bound);
            s.WidenStep += 1;
            s.WindowState = WindowFailure::Low;
            if (s.IterationDepth > 4) c.observer.RootResultChanged();
            s.WindowHigh = ToScore(sc + 1);
            s.WindowLow = s.PlyBound[1];
            s.PlyBound[0] = ToScore(sc);
            s.BestScore[1] = -InfiniteScore;
            handled = true;
        } else if (s.WindowState == WindowFailure::High && s.IterationDepth > 2 && s.RestartCount < MaxRestarts) {
            restart();
        }
    }
    if (!handled) {
        s.WindowHigh = ToScore(sc + 1);
        s.WindowLow = ToScore(sc - 1);
        s.WindowState = WindowFailure::None;
        s.PreviousScore = UnstableRootScore;
        s.PlyBound[0] = s.WindowHigh;
        if (s.IterationDepth > 2) c.observer.RootResultChanged();
        s.WidenStep = 0;
    }
}

// The child at ply p + 1 has returned: cut-off test and killer update.
template <Side S>
void ChildReturnedAt(SearchContext& c, int p) {
    Position& pos = c.pos;
    SearchState& s = c.s;
    s.SearchMoveIndex[p + 1] = FreshNode;
    pos.LastMoveIndex[p + 1] = NoMoves;
    s.ChildReturned[p + 1] = false;
    s.ChildReturned[p] = false;
    const bool cut = S == Side::Top ? s.BestScore[p] >= s.PlyBound[p - 1] : s.BestScore[p] <= s.PlyBound[p - 1];
    if (cut) {
        const int slot = s.SearchMoveIndex[p];
        if (slot >= 0) {
            const MovePair move{pos.Moves.from(slot, p), pos.Moves.to(slot, p)};
            // Quiet moves that refute become killers.
            if (pos.backup(move.to, p) == Empty && s.NullMoveMarker[p] != NullMoveStage::NullMove && !(move == s.Killer1[p])) {
                s.Killer2[p] = s.Killer1[p];
                s.Killer1[p] = move;
            }
        }
        s.SearchMoveIndex[p] = pos.LastMoveIndex[p];
    }
    if (s.Horizon == p && s.ExtendedHere[p]) s.Horizon = static_cast<std::uint8_t>(p + 1);
    s.SearchMoveIndex[p] += 1;
}

// All moves of the node at ply p are done (or it was resolved at its
// set-up).  Returns true when the node searches again from its first move
// (after a null move or its verification), false when it has returned.
template <Side S>
bool NodeEnd(SearchContext& c, int p) {
    using SS = SearchSide<S>;
    Position& pos = c.pos;
    SearchState& s = c.s;
    bool again = false;

    if (s.NullMoveMarker[p] == NullMoveStage::Verification) {
        // The verification search has finished.
        if (s.LegalCountdown[p] < 0) s.BestScore[p] = 0;
        const bool failed = SS::Better(s.PlyBound[p - 1], s.BestScore[p]);
        s.BestScore[p] = s.PlyBound[p - 1];
        if (failed) {
            s.SearchMoveIndex[p] = 0;
            s.PlyBound[p] = s.PlyBound[p - 2];
            RestorePosition(pos, static_cast<std::uint8_t>(p));
            s.LegalCountdown[p] = pos.LastMoveIndex[p];
            s.BestScore[p] = SS::WorstScore;
            again = true;
        }
        s.Horizon = s.NominalHorizon = s.IterationDepth;
        s.BestFrom[p] = s.BestTo[p] = NoMoveSquare;
        s.NullMoveMarker[p] = NullMoveStage::None;
    }
    if (s.NullMoveMarker[p] == NullMoveStage::NullMove) {
        // The null move has been searched; BestScore holds its score.
        const bool failed = SS::Better(s.PlyBound[p - 1], s.BestScore[p]);
        if (s.IterationDepth > p + 3) {
            // Verify with a shallower search of the real moves.
            pos.LastMoveIndex[p] = s.SavedLastMoveIndex[p];
            s.LegalCountdown[p] = pos.LastMoveIndex[p];
            s.BestFrom[p] = s.BestTo[p] = NoMoveSquare;
            s.NullMoveMarker[p] = NullMoveStage::Verification;
            s.SearchMoveIndex[p] = 0;
            RestorePosition(pos, static_cast<std::uint8_t>(p));
            s.Horizon = s.NominalHorizon = static_cast<std::uint8_t>(s.IterationDepth - 4);
            s.PlyBound[p] = ToScore(SS::Past(s.PlyBound[p - 1], -1));
            s.BestScore[p] = SS::WorstScore;
            if (failed) {
                s.PlyBound[p] = s.PlyBound[p - 2];
                s.Horizon = s.NominalHorizon = s.IterationDepth;
                s.NullMoveMarker[p] = NullMoveStage::None;
            }
            again = true;
        } else {
            s.BestScore[p] = s.PlyBound[p - 1];
            pos.LastMoveIndex[p] = s.SavedLastMoveIndex[p];
            s.LegalCountdown[p] = pos.LastMoveIndex[p];
            s.BestFrom[p] = s.BestTo[p] = NoMoveSquare;
            s.NullMoveMarker[p] = NullMoveStage::None;
            s.Horizon = s.NominalHorizon = s.IterationDepth;
            if (failed) {
                s.BestScore[p] = SS::WorstScore;
                s.SearchMoveIndex[p] = 0;
                s.PlyBound[p] = s.PlyBound[p - 2];
                RestorePosition(pos, static_cast<std::uint8_t>(p));
                again = true;
            }
        }
    }
    if (again) return true;

    if (s.LegalCountdown[p] < 0) s.BestScore[p] = 0;  // stalemate

    if (p <= s.Horizon) {
        if (pos.LastMoveIndex[p] != NoMoves) {
            std::uint8_t type = HashTypeExact;
            if (p == 1) {
                type = HashTypeNoBound;
            } else if (S == Side::Top) {
                if (s.BestScore[p] <= s.PlyBound[p - 2]) type = HashTypeFailLow;
                if (s.BestScore[p] >= s.PlyBound[p - 1]) type = HashTypeFailHigh;
            } else {
                if (s.BestScore[p] >= s.PlyBound[p - 2]) type = HashTypeFailLow;
                if (s.BestScore[p] <= s.PlyBound[p - 1]) type = HashTypeFailHigh;
            }
            const int depth = std::max(0, s.NominalHorizon + s.CheckCredit[p] / 16 + 1 - p);
            StoreHash(c.hash, s.PlyKey[p], s.PlyLock[p], s.PlyLock8[p], s.BestFrom[p], s.BestTo[p],
                      static_cast<std::uint8_t>(depth), type, s.BestScore[p], static_cast<std::uint8_t>(p));
        }
        if (s.Horizon != s.NominalHorizon) {
            s.Horizon = static_cast<std::uint8_t>(s.CheckingQuiescence[p - 1] ? p - 2 : p - 1);
            if (s.Horizon < s.NominalHorizon) s.Horizon = s.NominalHorizon;
        }
    }

    s.ChildReturned[p - 1] = true;
    s.ResumePly = static_cast<std::uint8_t>(p - 1);

    // Back up into the parent, where the other side is to move.
    if (p == 1) {
        s.ReturnCounter = c.settings.SpeedLimit;
        s.RootFinished = true;
    }
    const int score = s.BestScore[p];
    if (SS::Better(s.PlyBound[p - 1], score)) s.PlyBound[p - 1] = s.BestScore[p];
    if (SS::Better(s.BestScore[p - 1], score)) {
        s.BestScore[p - 1] = s.BestScore[p];
        const int slot = s.SearchMoveIndex[p - 1];
        if (slot >= 0) {
            s.BestFrom[p - 1] = pos.Moves.from(slot, p - 1);
            s.BestTo[p - 1] = pos.Moves.to(slot, p - 1);
        }
        if (p == 2) RootNewBest(c, score);
    }
    return false;
}

// Loop start of a freshly set-up node: save its board and start its moves.
void LoopStart(SearchContext& c, int p) {
    Position& pos = c.pos;
    SearchState& s = c.s;
    s.SearchMoveIndex[p] = FreshNode;
    if (pos.LastMoveIndex[p] >= NoMoves) return;
    if (s.NeedBoardSave) SavePosition(pos, static_cast<std::uint8_t>(p));
    s.SearchMoveIndex[p] = 0;
    s.ChildReturned[p] = false;
    s.SearchMoveIndex[p + 1] = FreshNode;
    pos.LastMoveIndex[p + 1] = NoMoves;
    s.MaxPlyReached = std::max<std::uint8_t>(s.MaxPlyReached, static_cast<std::uint8_t>(p));
    if (p >= DeepestPly) {
        // The ply stack ends here: the node is scored statically.
        s.Horizon = std::min<std::uint8_t>(s.Horizon, DeepestPly - 1);
        pos.LastMoveIndex[p] = NoMoves;
        s.SearchMoveIndex[p] = FreshNode;
        c.eval.LazyUpper = InfiniteScore;
        c.eval.LazyLower = -InfiniteScore;
        s.BestScore[p] = Evaluate(pos, c.eval, c.settings);
    }
}

}  // namespace

// Steps until the return counter passes the speed limit.  A step goes from
// ResumePly down the tree until a node returns (its parent becomes
// ResumePly) and counts one return; the next step starts where it ended.
void RunSearchSteps(SearchContext& c) {
    Position& pos = c.pos;
    SearchState& s = c.s;
    int p = s.ResumePly;
    for (;;) {
        pos.CurrentPly = static_cast<std::uint8_t>(p);
        if (pos.LastMoveIndex[p] < s.SearchMoveIndex[p]) {
            if (IsTopPly(p))
                detail::SetUpNode<Side::Top>(c, p);
            else
                detail::SetUpNode<Side::Bottom>(c, p);
            LoopStart(c, p);
        }
        // The move step.
        if (s.ChildReturned[p]) {
            if (IsTopPly(p))
                ChildReturnedAt<Side::Top>(c, p);
            else
                ChildReturnedAt<Side::Bottom>(c, p);
        }
        if (pos.LastMoveIndex[p] >= s.SearchMoveIndex[p]) {
            ++p;  // descend into the child
            continue;
        }
        const bool again = IsTopPly(p) ? NodeEnd<Side::Top>(c, p) : NodeEnd<Side::Bottom>(c, p);
        if (again) {
            ++p;  // the node's real moves, from slot 0
            continue;
        }
        // The node has returned: the step ends.
        s.ReturnCounter += 1;
        if (s.ReturnCounter > c.settings.SpeedLimit) return;
        p = s.ResumePly;
    }
}

void EndIteration(SearchContext& c, std::uint8_t fixedDepth, std::int64_t elapsed) {
    Position& pos = c.pos;
    SearchState& s = c.s;
    if (s.IterationDepth < 3) c.observer.RootResultChanged();
    if (fixedDepth > 0 && s.IterationDepth == fixedDepth) s.StopSearch = true;
    if (pos.LastMoveIndex[1] == 0 && s.IterationDepth == 4 && fixedDepth == 0 && !c.settings.HumanDelay)
        s.StopSearch = true;
    // A mate closer than the iteration's depth will not change: stop once a
    // second (two with the human setting) has passed.
    const int score = s.Score;
    if ((score < -MateScoreBound && score + 31999 < s.IterationDepth) ||
        (score > MateScoreBound && 31998 - score < s.IterationDepth)) {
        if ((elapsed > 100 && !c.settings.HumanDelay) || (elapsed > 200 && c.settings.HumanDelay))
            s.StopSearch = true;
    }
    s.IterationDepth += 1;
    s.Horizon = s.NominalHorizon = s.IterationDepth;
    s.PreviousScore = s.Score;
    for (int p = 2; p < PlyCount; ++p) {
        pos.LastMoveIndex[p] = NoMoves;
        s.SearchMoveIndex[p] = FreshNode;
        s.ChildReturned[p] = false;
        s.LegalCountdown[p] = NotCounted;
        s.NullMoveMarker[p] = NullMoveStage::None;
    }
    s.NullMoveMarker[1] = NullMoveStage::None;
    BestRootMoveToFront(c);
    s.SearchMoveIndex[1] = 0;
    s.ChildReturned[1] = false;
    s.BestScore[1] = -InfiniteScore;
    s.WidenStep = 0;
    s.WindowState = WindowFailure::None;
    SetAspirationWindow(s, c.settings.SpeculativeStyle);
    SetUpRootBoard(pos);
    s.RootFinished = false;
    s.RestartCount = 0;
}

}  // namespace tarvolen
