// The set-up of a fresh node: everything the search does when it first
// arrives at a ply, for full-width nodes and for quiescence nodes.
#include <array>
#include <cassert>

#include "eval/Evaluate.h"
#include "search/classic/PreScore.h"
#include "hash/HashTable.h"
#include "position/Keys.h"
#include "position/Attacks.h"
#include "position/Consistency.h"
#include "position/GameEnd.h"
#include "position/Generate.h"
#include "position/MakeMove.h"
#include "search/classic/QuiescenceLists.h"
#include "search/classic/SearchInternal.h"
#include "search/classic/SearchSide.h"

namespace tarvolen::detail {

namespace {

// The node's key.  When the parent formed its board sums, only the squares
// in which the board differs from the parent's saved board are summed.
template <Side S>
void ComputeNodeKey(SearchContext& c, int p) {
    const Position& pos = c.pos;
    SearchState& s = c.s;
    const KeySums sums = s.KeySumsKnown[p - 1]
                             ? UpdatedKeySums(s.PlyKeySums[p - 1], pos.SquareBackup.data() + Position::BackupIndex(0, p - 1),
                                            pos.SearchBoard, pos.Flipped)
                             : BoardKeySums(pos.SearchBoard, pos.Flipped);
    assert(sums == BoardKeySums(pos.SearchBoard, pos.Flipped));
    s.PlyKeySums[p] = sums;
    s.KeySumsKnown[p] = true;
    const HashKey key =
        KeyFromSums(sums, c.hash.HashEntries, SearchSide<S>::KeySide, pos.CastleRights[p], pos.EpFile[p], pos.Flipped);
    c.s.PlyKey[p] = key.key;
    c.s.PlyLock[p] = key.lock;
    c.s.PlyLock8[p] = key.check;
}

// The two check tests of an arriving move: whether it left its mover's king
// attacked (the move is then illegal) and whether the side to move is in
// check.  A move that is not a king move, made by a side not in check, can
// only expose its own king along the line through a square it emptied (its
// from-square, or the pawn taken en passant); a reply to a check is judged
// by the checking men the parent listed (AttackedAfterMove); king moves
// test the king's new square.  The side to move was not in check before any move (its
// own move to the parent was legal), so the move checks it only through
// what it changed (MoveGivesCheck).  Null moves, and roots where the side
// not to move stands in check, take the full counts.
struct ArrivalChecks {
    std::uint8_t moverAttacked = 0;
    std::uint8_t ownAttacked = 0;
};

template <Side S>
ArrivalChecks TestArrival(SearchContext& c, int p) {
    constexpr Side M = Opposite(S);
    using MT = SideTraits<M>;
    const Position& pos = c.pos;
    const SearchState& s = c.s;
    const Board& b = pos.SearchBoard;
    const int ownKing = OwnKing<S>(pos, p);
    const int moverKing = OtherKing<S>(pos, p);
    ArrivalChecks result;
    if (s.ShortCheckTests && s.NullMoveMarker[p - 1] != NullMoveStage::NullMove) {
        const int slot = s.SearchMoveIndex[p - 1];
        const int from = pos.Moves.from(slot, p - 1);
        const int to = pos.Moves.to(slot, p - 1);
        if (b[to] != MT::King && (s.KingAttacked[p - 1] == 0 || s.Checkers[p - 1].count <= 2)) {
            // A pawn's diagonal step may have taken en passant: the square
            // behind its to-square may have been emptied as well.
            const int passed = b[to] == MT::Pawn && (to - from == MT::CaptureFirst || to - from == MT::CaptureSecond)
                                   ? to - MT::Forward
                                   : 0;
            if (s.KingAttacked[p - 1] == 0) {
                result.moverAttacked = SliderAttacksThrough<S>(b, moverKing, from);
                if (result.moverAttacked == 0 && passed != 0)
                    result.moverAttacked = SliderAttacksThrough<S>(b, moverKing, passed);
            } else {
                // An evasion: the parent listed the men that gave check.
                result.moverAttacked = AttackedAfterMove<S>(b, moverKing, s.Checkers[p - 1], from, passed);
            }
            // Builds with assertions hold the answer against the full count.
            assert(result.moverAttacked == (AttackCount<S>(b, moverKing) != 0 ? 1 : 0));
        } else {
            result.moverAttacked = AttackedBy<S>(b, moverKing);
            assert(result.moverAttacked == (AttackCount<S>(b, moverKing) != 0 ? 1 : 0));
        }
        if (result.moverAttacked != 0) return result;
        result.ownAttacked = MoveGivesCheck<M>(b, ownKing, from, to);
        assert(result.ownAttacked == (AttackCount<M>(b, ownKing) != 0 ? 1 : 0));
        return result;
    }
    result.moverAttacked = AttackCount<S>(b, moverKing);
    if (result.moverAttacked == 0) result.ownAttacked = AttackCount<M>(b, ownKing) != 0 ? 1 : 0;
    return result;
}

// Earlier occurrences of the node's position with the same side to move: in
// the game since the last capture or pawn move, and on the current path.
template <Side S>
int CountRepetitions(SearchContext& c, int p) {
    const Position& pos = c.pos;
    const std::uint32_t key = c.s.PlyKey[p];
    const std::uint16_t lock = c.s.PlyLock[p];
    int count = 0;
    for (int k = pos.HalfmoveClock - (S == Side::Top ? 2 : 1); k >= 0; k -= 2)
        if (pos.PositionHistory[k].key == key && pos.PositionHistory[k].lock == lock) ++count;
    for (int q = S == Side::Top ? 1 : 2; q <= p - 2; q += 2)
        if (c.s.PlyKey[q] == key && c.s.PlyLock[q] == lock) ++count;
    return count;
}

// Repetitions, the fifty-move rule and the resulting draw score.  Returns r:
// 2 or more means the node is a draw.
template <Side S>
int DrawTests(SearchContext& c, int p) {
    c.s.RepetitionCount = static_cast<std::uint8_t>(CountRepetitions<S>(c, p));
    int r = c.s.RepetitionCount;
    if (c.pos.HalfmoveClock + p > 100) {
        // No pawn moved and nothing was taken since the root: the fifty
        // half-moves are complete on this path.
        const PositionSignature sig = ComputeSignature(c.pos);
        if (sig.pawns == c.s.RootSignaturePawns && sig.men == c.s.RootSignatureMen) r = FiftyMoveRepetitions;
    }
    if (r > 1) {
        c.s.BestScore[p] = 0;
        c.pos.LastMoveIndex[p] = NoMoves;
    }
    return r;
}

// Full move generation with the mate and stalemate handling of an empty list.
template <Side S>
void GenerateAll(SearchContext& c, int p) {
    c.pos.LastMoveIndex[p] = GenerateMoves<S>(c.pos, OrderingHintsAt(c.pos, c.s, p), static_cast<std::uint8_t>(p));
    c.s.LegalCountdown[p] = c.pos.LastMoveIndex[p];
    if (c.pos.LastMoveIndex[p] == NoMoves) {
        if (OwnInCheck<S>(c.pos, p) == 0)
            c.s.LegalCountdown[p] = -1;  // stalemate, scored at the node end
        else
            c.s.BestScore[p] = static_cast<std::int16_t>(SearchSide<S>::MatedScore(p));
    }
}

template <Side S>
bool OwnEndgame(const SearchState& s) {
    return S == Side::Top ? s.TopEndgame : s.BottomEndgame;
}

// Null move: let the opponent move twice; if the position still holds the
// opponent's bound, the node is cut without searching its moves.
template <Side S>
void TryNullMove(SearchContext& c, int p) {
    using SS = SearchSide<S>;
    Position& pos = c.pos;
    SearchState& s = c.s;
    if (!(s.NominalHorizon > p && s.NominalHorizon == s.IterationDepth && pos.LastMoveIndex[p] != NoMoves &&
          !OwnEndgame<S>(s) && SS::BoundAllowsNullMove(s.PlyBound[p - 1]) && OwnInCheck<S>(pos, p) == 0 &&
          !s.AvoidNullMove && PieceMaterialAbove<S>(pos, 4)))
        return;
    const int e = EvaluateAt<S>(c, p);
    const int bound = s.PlyBound[p - 1];
    if (!SS::Better(e, bound)) return;
    s.PlyBound[p] = static_cast<std::int16_t>(SS::Past(bound, -1));
    s.SavedLastMoveIndex[p] = pos.LastMoveIndex[p];
    pos.LastMoveIndex[p] = 0;
    int horizon = s.IterationDepth - 1;
    if (s.NominalHorizon - 1 > p) horizon -= 1;
    if (s.NominalHorizon > p + 3 && SS::Better(e, SS::Past(bound, 74))) horizon -= 1;
    s.Horizon = static_cast<std::uint8_t>(horizon);
    s.NullMoveMarker[p] = NullMoveStage::NullMove;
    s.NominalHorizon = s.Horizon;
    s.NullMovePly = static_cast<std::uint8_t>(p);
}

// Extensions at the frontier: the fractional check credit, and a check
// extension (single replies always, others once per path).
template <Side S>
void FrontierExtensions(SearchContext& c, int p) {
    using SS = SearchSide<S>;
    Position& pos = c.pos;
    SearchState& s = c.s;
    if (s.Horizon < s.NominalHorizon + s.CheckCredit[p] / 16) {
        s.ExtendedHere[p] = true;
        s.Horizon = static_cast<std::uint8_t>(p + 1);
    }
    if (s.ExtendedHere[p] || OwnInCheck<S>(pos, p) == 0) return;
    bool extend = true;
    if (s.RepetitionCount > 0 && SS::Better(0, EvaluateAt<S>(c, p))) extend = false;
    const bool nullPlyEven = s.NullMovePly % 2 == 0;
    if (s.NominalHorizon < s.IterationDepth && (S == Side::Top ? nullPlyEven : !nullPlyEven)) extend = false;
    if (!extend) return;
    int replies = 1;
    if (p > s.IterationDepth - 1 || p > s.NominalHorizon) {
        replies = CountLegalMoves<S>(pos);
        s.NeedBoardSave = false;  // the count has saved the position
    }
    if (replies == 1 && p < s.IterationDepth + 14) {
        s.Horizon = static_cast<std::uint8_t>(p + 1);
        s.ExtendedHere[p] = true;
    }
    if (replies > 1 && p < s.IterationDepth + 2 + s.CheckCredit[p] / 16 &&
        s.CheckExtensions[p] < s.CheckExtensionLimit) {
        s.CheckExtensions[p] += 1;
        s.Horizon = static_cast<std::uint8_t>(p + 1);
        s.ExtendedHere[p] = true;
    }
}

// Futility at the frontier: far enough ahead in material, the side to move
// takes the material score without searching, unless an enemy pawn is about
// to promote.
template <Side S>
void FrontierFutility(SearchContext& c, int p) {
    using SS = SearchSide<S>;
    Position& pos = c.pos;
    SearchState& s = c.s;
    if (!(OwnInCheck<S>(pos, p) == 0 && s.NullMoveMarker[p] == NullMoveStage::None && c.settings.SelectiveSearch &&
          (s.NominalHorizon == s.IterationDepth || s.NullMoveMarker[s.NullMovePly] != NullMoveStage::Verification)))
        return;
    const int m = MaterialBalance(pos);
    const int style = c.settings.SpeculativeStyle;
    const int margin = pos.PieceCount < 7 ? 75 * style + 425 : 75 * style + 160;
    if (SS::Better(SS::Past(m, -margin), s.PlyBound[p - 1]) && EnemyPawnsOnSeventh<S>(pos) == 0) {
        s.BestScore[p] = static_cast<std::int16_t>(m);
        pos.LastMoveIndex[p] = NoMoves;
    }
}

template <Side S>
void CountNode(SearchContext& c, int p) {
    SearchState& s = c.s;
    s.NodeCount += 1;
    if (p < s.Horizon + 2)
        s.QuiescenceCount += s.CheckingQuiescence[p - 1] + s.CheckingQuiescence[p - 2];
    else
        s.QuiescenceCount += 1;
}

// Beyond the horizon: the node becomes full-width when the side to move is in
// check at the first ply past the horizon, when a new enemy pawn stands on its
// seventh rank, or when it answers a check given in quiescence; otherwise it
// stands pat and searches a selection of forcing moves.
template <Side S>
void SetUpQuiescence(SearchContext& c, int p) {
    Position& pos = c.pos;
    SearchState& s = c.s;
    const std::uint8_t style = c.settings.SpeculativeStyle;
    bool full = false;

    if (p == s.Horizon + 1 && !s.CheckingQuiescence[p - 2] && c.settings.SpeedLimitMode != SpeedLimitWeakest) {
        OwnInCheck<S>(pos, p) = c.s.KingAttacked[p];
        bool extend = OwnInCheck<S>(pos, p) != 0;
        if (!extend && s.NominalHorizon + s.CheckCredit[p] / 16 == s.Horizon) {
            const int n = EnemyPawnsOnSeventh<S>(pos);
            const std::uint8_t alreadyThere = S == Side::Top ? s.BottomPawnOnSeventh : s.TopPawnOnSeventh;
            extend = n > 1 || (n == 1 && alreadyThere == 0);
        }
        if (extend) {
            ComputeNodeKey<S>(c, p);
            full = true;
            s.Horizon = static_cast<std::uint8_t>(p);
            s.RepetitionCount = 0;
            const int r = DrawTests<S>(c, p);
            if (r < 2) {
                if (OwnInCheck<S>(pos, p) != 0) s.CheckCredit[p] += CheckCreditPerCheck;
                if (!ProbeNode<S>(c.hash, c.pos, c.s, p)) GenerateAll<S>(c, p);
                if (pos.LastMoveIndex[p] != NoMoves && c.settings.SpeedLimitMode != SpeedLimitWeakest) FrontierExtensions<S>(c, p);
            }
        }
    }

    if (s.CheckingQuiescence[p - 1]) {
        OwnInCheck<S>(pos, p) = c.s.KingAttacked[p];
        if (OwnInCheck<S>(pos, p) != 0) {
            ComputeNodeKey<S>(c, p);
            full = true;
            s.Horizon = static_cast<std::uint8_t>(p);
            s.RepetitionCount = 0;
            if (!ProbeNode<S>(c.hash, c.pos, c.s, p)) {
                pos.LastMoveIndex[p] = GenerateMoves<S>(pos, OrderingHintsAt(pos, s, p), static_cast<std::uint8_t>(p));
                s.LegalCountdown[p] = pos.LastMoveIndex[p];
                if (pos.LastMoveIndex[p] == NoMoves)
                    s.BestScore[p] = static_cast<std::int16_t>(SearchSide<S>::MatedScore(p));
            }
            // Every reply is searched as an evasion: a mate shows through the
            // king-capture scores, and no stalemate is scored here.
            OwnInCheck<S>(pos, p) = 0;
            s.LegalCountdown[p] = CountdownOff;
        }
    }

    if (!full) {
        using SS = SearchSide<S>;
        s.BestScore[p] = EvaluateAt<S>(c, p);
        pos.LastMoveIndex[p] = NoMoves;
        if (!SS::Better(s.PlyBound[p - 1], s.BestScore[p]) ) {
            // The static score already reaches the opponent's bound.
        } else {
            if (SS::Better(s.BestScore[p], s.PlyBound[p])) s.PlyBound[p] = s.BestScore[p];
            const std::uint8_t t = pos.Moves.to(s.SearchMoveIndex[p - 1], p - 1);
            const bool nullPlyOdd = s.NullMovePly % 2 == 1;
            const std::uint8_t ply = static_cast<std::uint8_t>(p);
            if ((p >= s.IterationDepth + 5 && p >= s.Horizon + 4) || c.settings.SpeedLimitMode == SpeedLimitWeakest) {
                pos.LastMoveIndex[p] = GenerateRecaptures<S>(pos, s, style, t, ply);
            } else if (p > s.IterationDepth || p > s.Horizon + 2 || (S == Side::Top ? nullPlyOdd : !nullPlyOdd)) {
                pos.LastMoveIndex[p] = GenerateCaptures<S>(pos, s, style, ply, t);
            } else if (s.NullMoveMarker[s.NullMovePly] == NullMoveStage::Verification && p > s.NominalHorizon + 2) {
                pos.LastMoveIndex[p] = GenerateCaptures<S>(pos, s, style, ply, t);
            } else {
                ComputeNodeKey<S>(c, p);
                s.RepetitionCount = 0;
                s.CheckingQuiescence[p] = true;
                if (!ProbeNode<S>(c.hash, c.pos, c.s, p)) BuildQuiescenceList<S>(pos, s, style);
            }
        }
    }
    CountNode<S>(c, p);
}

}  // namespace

// Probes the table for the node at ply p and applies what it found: the
// hash move for the ordering, the null-move veto, and a cut with the stored
// score.  True when the node is cut.
template <Side S>
bool ProbeNode(const HashTable& table, Position& pos, SearchState& s, int p) {
    if (p < 2 || p >= PlyCount) return false;
    // Depth an entry must have: at least one ply, more while the node lies
    // before the horizon (check extensions earned so far included).
    const int credit = s.CheckCredit[p] / 16;
    ProbeQuery query;
    query.key = s.PlyKey[p];
    query.lock = s.PlyLock[p];
    query.check = s.PlyLock8[p];
    query.ply = static_cast<std::uint8_t>(p);
    query.neededDepth = p < s.NominalHorizon + credit ? s.NominalHorizon + credit + 1 - p : 1;
    query.scoresUsable = s.RepetitionCount == 0;
    query.ownBound = s.PlyBound[p - 2];
    query.opponentBound = s.PlyBound[p - 1];
    const ProbeResult found = S == Side::Top ? ProbeHashTop(table, pos, query) : ProbeHashBottom(table, pos, query);
    if (found.matched) s.HashMove = found.hashMove;
    if (found.avoidNullMove) s.AvoidNullMove = true;
    bool cut = found.cut;
    // At the bottom side's first ply the root's replies are always searched
    // once the iterations go deeper than 2.
    if (S == Side::Bottom && p == 2 && s.IterationDepth > 2) cut = false;
    if (!cut) return false;
    s.BestScore[p] = found.score;
    pos.LastMoveIndex[p] = NoMoves;
    s.LegalCountdown[p] = NoMoves;
    return true;
}

template <Side S>
std::int16_t EvaluateAt(SearchContext& c, int p) {
    if (S == Side::Top) {
        c.eval.LazyUpper = c.s.PlyBound[p - 1];
        c.eval.LazyLower = c.s.PlyBound[p - 2];
    } else {
        c.eval.LazyUpper = c.s.PlyBound[p - 2];
        c.eval.LazyLower = c.s.PlyBound[p - 1];
    }
    return Evaluate(c.pos, c.eval, c.settings);
}

template <Side S>
void SetUpNode(SearchContext& c, int p) {
    using SS = SearchSide<S>;
    Position& pos = c.pos;
    SearchState& s = c.s;
    // A node reads the bounds of the two plies before it and its children
    // need a ply of their own.
    assert(p >= 2 && p < PlyCount - 1);
    assert(s.SearchMoveIndex[p - 1] >= 0 && s.SearchMoveIndex[p - 1] < MoveSlots);

    s.NullMoveMarker[p] = NullMoveStage::None;
    s.LegalCountdown[p] = CountdownOff;
    s.KeySumsKnown[p] = false;
    if (s.SearchMoveIndex[p - 1] != 0 || p == 2) RestorePosition(pos, static_cast<std::uint8_t>(p - 1));
    if (s.NullMoveMarker[p - 1] != NullMoveStage::NullMove) {
        // The first reply to a check lists the checking men, for the
        // legality tests of all replies.
        if (s.KingAttacked[p - 1] != 0 && !s.CheckersKnown[p - 1]) {
            s.Checkers[p - 1] = AttackersOf<S>(pos.SearchBoard, OtherKing<S>(pos, p - 1));
            s.CheckersKnown[p - 1] = true;
        }
        // The move also writes this ply's castling, en-passant and king state.
        MakeMoveOf<Opposite(S)>(pos, static_cast<std::uint8_t>(s.SearchMoveIndex[p - 1]),
                                static_cast<std::uint8_t>(p - 1));
    } else {
        CarryPlyState(pos, p - 1);
    }
    TARVOLEN_ASSERT_POSITION(pos, p);

    // The arriving move may not leave its mover's king attacked.
    const ArrivalChecks checks = TestArrival<S>(c, p);
    OtherInCheck<S>(pos, p) = checks.moverAttacked;
    if (OtherInCheck<S>(pos, p) != 0) {
        s.BestScore[p] = static_cast<std::int16_t>(SS::IllegalScore(p));
        pos.LastMoveIndex[p] = NoMoves;
        if (OtherInCheck<S>(pos, p - 1) == 0) s.LegalCountdown[p - 1] -= 1;
        return;
    }

    s.KingAttacked[p] = checks.ownAttacked;
    s.CheckersKnown[p] = false;
    s.BestScore[p] = SS::WorstScore;
    s.BestFrom[p] = NoMoveSquare;
    s.BestTo[p] = NoMoveSquare;
    s.HashMove = NoMove;
    s.CheckExtensions[p] = s.CheckExtensions[p - 1];
    s.CheckCredit[p] = s.CheckCredit[p - 1];
    s.PlyBound[p] = s.PlyBound[p - 2];
    OwnInCheck<S>(pos, p) = 0;
    s.CheckingQuiescence[p] = false;
    s.ExtendedHere[p] = false;
    s.NeedBoardSave = true;

    if (p > s.Horizon) {
        SetUpQuiescence<S>(c, p);
        return;
    }

    OwnInCheck<S>(pos, p) = s.KingAttacked[p];
    if (OwnInCheck<S>(pos, p) != 0) s.CheckCredit[p] += CheckCreditPerCheck;
    ComputeNodeKey<S>(c, p);
    const int r = DrawTests<S>(c, p);
    s.AvoidNullMove = false;

    if (r < 2 && !ProbeNode<S>(c.hash, c.pos, c.s, p)) {
        if (p == s.Horizon && OwnInCheck<S>(pos, p) == 0 && p > s.NominalHorizon + s.CheckCredit[p] / 16) {
            // A ply that exists only through an extension: stand pat, then
            // captures and checks.
            s.BestScore[p] = EvaluateAt<S>(c, p);
            pos.LastMoveIndex[p] = NoMoves;
            if (SS::Better(s.PlyBound[p - 1], s.BestScore[p])) {
                if (SS::Better(s.BestScore[p], s.PlyBound[p])) s.PlyBound[p] = s.BestScore[p];
                BuildQuiescenceList<S>(pos, s, c.settings.SpeculativeStyle);
            }
        } else {
            GenerateAll<S>(c, p);
            if (S == Side::Bottom && p == 2) PreScoreMoves(pos, s, c.eval, c.settings);
        }
    }

    TryNullMove<S>(c, p);
    if (p == s.Horizon && pos.LastMoveIndex[p] != NoMoves && c.settings.SpeedLimitMode != SpeedLimitWeakest)
        FrontierExtensions<S>(c, p);
    if (p == s.Horizon && pos.LastMoveIndex[p] != NoMoves) FrontierFutility<S>(c, p);
    CountNode<S>(c, p);
}

template void SetUpNode<Side::Top>(SearchContext&, int);
template bool ProbeNode<Side::Top>(const HashTable&, Position&, SearchState&, int);
template bool ProbeNode<Side::Bottom>(const HashTable&, Position&, SearchState&, int);
template void SetUpNode<Side::Bottom>(SearchContext&, int);
template std::int16_t EvaluateAt<Side::Top>(SearchContext&, int);
template std::int16_t EvaluateAt<Side::Bottom>(SearchContext&, int);

}  // namespace tarvolen::detail
