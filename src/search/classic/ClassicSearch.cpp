/*
 * Adapts the sliced classic search to the TurnSearch interface. PrepareRoot fills the legal,
 * ordered root list at ply 1 and evaluates the root. RunSlice then hands control to RunSearchSteps
 * through context_, which shares pos_, s_, the hash table and this object as the root observer.
 * Checkpoint closes each completed iteration, recomputes the time limit and applies the stop
 * rules. RootResultChanged reports every new root result together with a line read back from the
 * hash table. A turn runs PrepareTurn, then PrepareRoot or ChooseBookMove, then alternating
 * RunSlice and Checkpoint, and finally EndTurn.
 */
#include "search/classic/ClassicSearch.h"

#include <algorithm>
#include <array>

#include "eval/Evaluate.h"
#include "position/Attacks.h"
#include "position/Consistency.h"
#include "position/Generate.h"
#include "position/Keys.h"
#include "position/MakeMove.h"
#include "position/ScratchLine.h"
#include "search/RootMoves.h"
#include "search/classic/PreScore.h"
#include "search/classic/TimeManagement.h"

namespace tarvolen {

// context_ refers to the same position and state as this object and passes *this as its
// RootObserver, so the sliced search calls RootResultChanged on every change at the root.
ClassicSearch::ClassicSearch(Position& pos, HashTable& hash, EvalState& eval, const SearchOptions& options,
                             TurnTimer& timer, Random& random)
    : pos_(pos), hash_(hash), eval_(eval), options_(options), timer_(timer), random_(random),
      context_{pos, s_, hash, eval, options, *this} {}

// ---------------------------------------------------------------------------
// Games and turns

void ClassicSearch::Forget() {
    // Ply 0 is cleared too, unlike in PrepareRoot, so no killer or marker from the last game
    // survives.
    for (int p = 0; p < PlyCount; ++p) {
        s_.SearchMoveIndex[p] = FreshNode;
        s_.Killer1[p] = NoKiller;
        s_.Killer2[p] = NoKiller;
        s_.NullMoveMarker[p] = NullMoveStage::None;
        s_.ChildReturned[p] = false;
        s_.ExtendedHere[p] = false;
        s_.CheckingQuiescence[p] = false;
    }
}

void ClassicSearch::NewGame() {
    Forget();
    EndTurn();
}

// The speed-limit reference is compared with hundredths since the turn began, and the timer
// restarts each turn, so it starts at 0.
void ClassicSearch::PrepareTurn() {
    s_.SpeedReference = 0;
    s_.SpeedNodes = 0;
    s_.Score = 0;
}

void ClassicSearch::EndTurn() {
    s_.NodeCount = 0;
    s_.QuiescenceCount = 0;
    s_.MaxPlyReached = 0;
}

// The book move goes into slot 0 at ply 1 with a queen promotion, and BestRootIndex 0 makes
// BestMove return it.
void ClassicSearch::ChooseBookMove(Square from, Square to) {
    pos_.Moves.from(0, 1) = from;
    pos_.Moves.to(0, 1) = to;
    pos_.Moves.promotion(0, 1) = TopQueen;
    s_.BestRootIndex = 0;
    // Straight to the end of the turn; the depth of 2 keeps a book move
    // from ever looking like a deep search that calls for resigning.
    s_.StopSearch = true;
    s_.IterationDepth = s_.Horizon = s_.NominalHorizon = 2;
}

// Reads the root list at ply 1 in the slot the search last marked as best.
LineMove ClassicSearch::BestMove() const {
    const int best = s_.BestRootIndex;
    return LineMove{pos_.Moves.from(best, 1), pos_.Moves.to(best, 1), pos_.Moves.promotion(best, 1)};
}

TurnSummary ClassicSearch::Summary() const {
    return TurnSummary{s_.Score, s_.IterationDepth, s_.NodeCount, s_.QuiescenceCount, s_.MaxPlyReached};
}

// ---------------------------------------------------------------------------
// The root

bool ClassicSearch::PrepareRoot() {
    Position& pos = pos_;
    SearchState& s = s_;
    // Every ply above the root starts empty, with the game's castling rights; ply 0 gets only the
    // fields cleared below.
    for (int p = 1; p < PlyCount; ++p) {
        pos.LastMoveIndex[p] = NoMoves;
        s.SearchMoveIndex[p] = FreshNode;
        s.LegalCountdown[p] = NotCounted;
        s.BestFrom[p] = NoMoveSquare;
        s.BestTo[p] = NoMoveSquare;
        pos.CastleRights[p] = pos.CastleRights[0];
        pos.EpFile[p] = NoEnPassant;
        pos.TopInCheck[p] = 0;
        pos.BottomInCheck[p] = 0;
        s.NullMoveMarker[p] = NullMoveStage::None;
        s.CheckExtensions[p] = 0;
        s.CheckCredit[p] = 0;
        s.PlyKey[p] = 0;
        s.KeySumsKnown[p] = false;
        s.PlyLock[p] = 0;
        s.PlyLock8[p] = 0;
        s.ChildReturned[p] = false;
        s.ExtendedHere[p] = false;
        s.CheckingQuiescence[p] = false;
        s.SavedLastMoveIndex[p] = 0;
    }
    pos.LastMoveIndex[0] = NoMoves;
    s.SearchMoveIndex[0] = FreshNode;
    s.LegalCountdown[0] = NotCounted;
    s.BestFrom[0] = NoMoveSquare;
    s.BestTo[0] = NoMoveSquare;
    s.BestRootIndex = 0;
    s.RootFinished = false;
    s.StopSearch = false;
    pos.CurrentPly = 1;
    // The first iteration is depth 2.
    s.IterationDepth = s.Horizon = s.NominalHorizon = 2;

    CopyGameToSearch(pos);
    pos.CastleRights[1] = pos.CastleRights[0];
    pos.EpFile[1] = pos.EpFile[0];
    pos.TopInCheck[1] = TopKingInCheck(pos.SearchBoard);
    pos.BottomInCheck[1] = BottomKingInCheck(pos.SearchBoard);

    // A king square of 0 means FindKing found no king of that side.
    const std::uint8_t topKing = static_cast<std::uint8_t>(FindKing<Side::Top>(pos.SearchBoard));
    const std::uint8_t bottomKing = static_cast<std::uint8_t>(FindKing<Side::Bottom>(pos.SearchBoard));
    // Without both kings there is nothing to search (and no square to test
    // attacks on).
    if (topKing == 0 || bottomKing == 0) {
        pos.LastMoveIndex[1] = NoMoves;
        return false;
    }
    // Plies 0 to 2 get the king squares because root moves are made at ply 1 and leave their
    // position at ply 2.
    for (int p = 0; p <= 2; ++p) {
        pos.TopKingSquare[p] = topKing;
        pos.BottomKingSquare[p] = bottomKing;
    }
    s.KingAttacked[1] = pos.TopInCheck[1];
    s.CheckersKnown[1] = false;
    s.ShortCheckTests = pos.BottomInCheck[1] == 0;

    const HashKey rootKey = ComputeHashKey(pos, hash_.HashEntries, 1, pos.CastleRights[1], pos.EpFile[1]);
    s.PlyKey[1] = rootKey.key;
    s.PlyLock[1] = rootKey.lock;
    s.PlyLock8[1] = rootKey.check;

    const PositionSignature signature = ComputeSignature(pos);
    s.RootSignaturePawns = signature.pawns;
    s.RootSignatureMen = signature.men;

    // The think factor is drawn once per turn; ComputeTimeLimit reads it.
    s.ThinkFactor = static_cast<std::uint8_t>(75 + random_.below(40));
    s.RestartCount = 0;

    // A side with piece material under 4 counts as in the endgame. Check extensions are turned off
    // when either side has no piece material. Without selective search both sides are treated as
    // in the endgame.
    const int topMaterial = PieceMaterial<Side::Top>(pos), bottomMaterial = PieceMaterial<Side::Bottom>(pos);
    s.TopEndgame = topMaterial < 4;
    s.BottomEndgame = bottomMaterial < 4;
    s.CheckExtensionLimit = (topMaterial == 0 || bottomMaterial == 0) ? 0 : 1;
    if (!options_.SelectiveSearch) s.TopEndgame = s.BottomEndgame = true;

    s.TopPawnOnSeventh = false;
    s.BottomPawnOnSeventh = false;
    // Scans the eight squares from index 81 for top pawns and the eight from index 31 for bottom
    // pawns.
    for (int column = 0; column < 8; ++column) {
        if (pos.SearchBoard[81 + column] == TopPawn) s.TopPawnOnSeventh = true;
        if (pos.SearchBoard[31 + column] == BottomPawn) s.BottomPawnOnSeventh = true;
    }

    // The move stored for the root position is tried first.
    s.HashMove = NoMove;
    // The stored move is used only when both the lock and the check value match the root key.
    if (hash_.HashLockTable[rootKey.key] == rootKey.lock && hash_.HashCheckTable[rootKey.key] == rootKey.check)
        s.HashMove = MovePair{hash_.HashFrom[rootKey.key], hash_.HashTo[rootKey.key]};

    // Legal root moves only, in generation order.
    const std::uint8_t last = GenerateMoves<Side::Top>(pos, OrderingHintsAt(pos, s, 1), 1);
    int kept = 0;
    if (last != NoMoves) {
        SavePosition(pos, 1);
        for (int i = 0; i <= last; ++i) {
            MakeMove(pos, static_cast<std::uint8_t>(i), 1);
            const bool legal = BottomAttackCount(pos.SearchBoard, pos.TopKingSquare[2]) == 0;
            UnmakeMove(pos, static_cast<std::uint8_t>(i), 1);
            if (!legal) continue;
            pos.Moves.from(kept, 1) = pos.Moves.from(i, 1);
            pos.Moves.to(kept, 1) = pos.Moves.to(i, 1);
            pos.Moves.promotion(kept, 1) = pos.Moves.promotion(i, 1);
            ++kept;
        }
    }
    pos.LastMoveIndex[1] = kept == 0 ? NoMoves : static_cast<std::uint8_t>(kept - 1);
    if (kept == 0) return false;

    // CurrentPly is 1 here, so it is the root list that gets pre-scored and sorted.
    PreScoreMoves(pos, s, eval_, options_);
    SetUpRootBoard(pos);
    TARVOLEN_ASSERT_POSITION(pos, 1);

    const std::int16_t credit = pos.TopInCheck[1] != 0 ? CheckCreditPerCheck : 0;
    for (int p = 0; p <= 2; ++p) {
        s.CheckCredit[p] = credit;
        s.CheckExtensions[p] = 0;
    }
    // The bounds are taken from RootBound before SetAspirationWindow works from the static score
    // in s.Score. The lazy bounds are opened fully so that Evaluate returns an unclipped score.
    s.PlyBound[0] = RootBound;
    s.PlyBound[1] = -RootBound;
    s.PlyBound[2] = s.PlyBound[0];
    s.BestScore[1] = -InfiniteScore;
    s.WindowLow = s.PlyBound[1];
    s.WindowHigh = s.PlyBound[0];
    s.WindowState = WindowFailure::None;
    s.WidenStep = 0;
    pos.CurrentPly = 1;
    eval_.LazyUpper = InfiniteScore;
    eval_.LazyLower = -InfiniteScore;
    s.Score = Evaluate(pos, eval_, options_);
    SetAspirationWindow(s, options_.SpeculativeStyle);
    // The static score is kept as the turn's first guess, which ComputeTimeLimit reads.
    s.StaticRootScore = s.Score;
    s.SearchMoveIndex[1] = 0;
    s.ChildReturned[1] = false;
    return true;
}

// ---------------------------------------------------------------------------
// Slices and checkpoints

void ClassicSearch::RunSlice() {
    // Worked numbers: with SpeedLimit 999 a slice allows 1000 returns. With 300 nodes left, the
    // counter starts at 700, which leaves exactly 300 returns.
    s_.ReturnCounter = 0;
    s_.ResumePly = 1;
    if (nodeLimit_ != 0) {
        // Already at the limit, the slice does nothing and the next Checkpoint ends the turn.
        if (NodeLimitReached()) return;
        // A slice ends after SpeedLimit + 1 node returns.  Near the limit
        // it starts with a count that leaves it only as many returns as
        // there are nodes left: each node counted returns, so the slice
        // ends past the limit by no more than the nodes it entered and has
        // not left (the path from the root).
        const std::uint64_t left = nodeLimit_ - s_.NodeCount;
        const auto returns = static_cast<std::uint64_t>(options_.SpeedLimit) + 1;
        if (left < returns) s_.ReturnCounter = static_cast<std::int16_t>(returns - left);
    }
    RunSearchSteps(context_);
}

bool ClassicSearch::Checkpoint(const TimeControl& time, std::int16_t engineMoveCount) {
    const TimeLimitInputs inputs{time, options_, engineMoveCount, pos_.TopInCheck[1], pos_.LastMoveIndex[1]};
    // The speed-limit pause comes first, so the time limit is checked against the clock after the
    // wait.
    SpeedLimitWait();
    // The root is finished only when an iteration completed inside the last slice; only then is it
    // closed here.
    if (s_.RootFinished) EndIteration(context_, time.FixedDepth, timer_.Elapsed());
    // The limit is recomputed at every checkpoint because it depends on the scores, the window
    // state and the root's moves.
    s_.TimeLimit = ComputeTimeLimit(inputs, s_);
    timer_.Measure();
    // Any one of the four ends the turn: time over the limit, depth past MaxIterationDepth, a stop
    // request such as a book move, or the node limit.
    return timer_.Elapsed() > s_.TimeLimit || s_.IterationDepth > MaxIterationDepth || s_.StopSearch ||
           NodeLimitReached();
}

// ---------------------------------------------------------------------------
// Reporting

void ClassicSearch::RootResultChanged() {
    // The timer is measured even with no reporter, so Elapsed stays current.
    timer_.Measure();
    if (reporter_ == nullptr) return;
    IterationRecord record;
    record.depth = s_.IterationDepth;
    record.score = s_.Score;
    record.failedHigh = s_.Score >= s_.WindowHigh;
    record.failedLow = s_.Score <= s_.WindowLow;
    record.elapsed = timer_.Elapsed();
    record.nodes = s_.NodeCount;
    record.best = BestMove();

    // A mate score limits the line to the mating moves.
    const bool boundMark = record.failedHigh || record.failedLow;
    // The line defaults to 14 plies past the iteration depth. For a mate score n gives the length
    // instead: n of 3 gives 6 and n of -2 gives 5.
    int limit = s_.IterationDepth + 14;
    const int score = s_.Score;
    if (!boundMark && IsMateScore(score)) {
        const int n = MateInMoves(score);
        limit = n < 0 ? -2 * n + 1 : 2 * n;
    }
    ReadExpectedLine(record, limit, boundMark);
    reporter_->ReportIteration(record);
}

void ClassicSearch::ReadExpectedLine(IterationRecord& record, int limit, bool boundMark) {
    Position& pos = pos_;
    ScratchLine replay(pos);
    replay.Play(record.best.from, record.best.to, record.best.promotion);

    std::array<std::uint32_t, PlyCount> lineKeys{};
    std::array<std::uint16_t, PlyCount> lineLocks{};
    const std::int32_t n = hash_.HashEntries;
    // k counts plies from the root. The line starts at k 2, after the best root move, and the top
    // side moves when k is odd.
    for (int k = 2;; ++k) {
        const bool topMoves = k % 2 == 1;
        const HashKey key =
            ComputeHashKey(pos, n, topMoves ? 1 : 0, pos.CastleRights[ScratchPly], pos.EpFile[ScratchPly]);
        std::int32_t slot = static_cast<std::int32_t>(key.key);
        // When the lock at the key's own slot differs, the second slot, n minus the key modulo a
        // quarter of n, is tried.
        if (hash_.HashLockTable[slot] != key.lock) slot = n - static_cast<std::int32_t>(key.key % (n / 4));
        // The en-passant column of the scratch ply is the one a move there may use.
        pos.CurrentPly = ScratchPly;
        // The line ends when neither slot holds this position or when k reaches the limit.
        if (!(hash_.HashLockTable[slot] == key.lock && k < limit)) break;
        const std::uint8_t from = hash_.HashFrom[slot], to = hash_.HashTo[slot];
        const bool valid = topMoves ? IsValidTopMove(pos, from, to) : IsValidBottomMove(pos, from, to);
        if (!valid) break;
        lineKeys[k] = key.key;
        lineLocks[k] = key.lock;
        // Stop before a move that would repeat a position for the third time
        // or run into the fifty-move limit.
        const std::uint8_t moverColour = topMoves ? (pos.Flipped == 0 ? 0 : 1) : (pos.Flipped == 0 ? 1 : 0);
        int repeats = 0;
        // Repeats are counted first in the game history, then among earlier positions of this line
        // with the same side to move.
        for (int h = 0; h < pos.HalfmoveClock; ++h) {
            const HistoryEntry& e = pos.PositionHistory[h];
            if (e.key == key.key && e.lock == key.lock && e.side == moverColour) ++repeats;
        }
        for (int j = 2; j < k; ++j)
            if (j % 2 == k % 2 && lineKeys[j] == key.key && lineLocks[j] == key.lock) ++repeats;
        // Past 100 half-moves, a position whose signature matches the root's counts as
        // FiftyMoveRepetitions repeats.
        if (pos.HalfmoveClock + k > 100) {
            const PositionSignature sig = ComputeSignature(pos);
            if (sig.pawns == s_.RootSignaturePawns && sig.men == s_.RootSignatureMen) repeats = FiftyMoveRepetitions;
        }
        if (repeats > 1) break;

        // A move taken from the table always promotes to a queen.
        const std::uint8_t queen = topMoves ? TopQueen : BottomQueen;
        record.line[static_cast<std::size_t>(record.lineLength++)] = LineMove{from, to, queen};
        replay.Play(from, to, queen);
        // A bound result stops the line once it passes the iteration depth; any other result stops
        // 14 plies further on.
        if ((boundMark && k + 1 > s_.IterationDepth) || k + 1 > s_.IterationDepth + 14) break;
    }
}

}  // namespace tarvolen
