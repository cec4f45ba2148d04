// The root of a search: the ply stack emptied, the game position put on the
// search board, the legal root moves generated and ordered, the root
// evaluated and the first aspiration window set.
#include <cstdint>

#include "eval/Evaluate.h"
#include "search/PreScore.h"
#include "frontend/Engine.h"
#include "position/Keys.h"
#include "position/Attacks.h"
#include "position/Generate.h"
#include "position/MakeMove.h"
#include "search/Search.h"

namespace tarvolen {

namespace {
// Knights and bishops 3, rooks 5, queens 9, over the search board.
int PieceMaterial(const Position& pos, bool top) {
    // For the bottom side each code is lowered by 10 so that the Top constants match it; pawns and
    // kings add nothing.
    int total = 0;
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            int code = pos.SearchBoard[SquareAt(row, column)];
            if (!top) code -= 10;
            if (code == TopKnight || code == TopBishop) total += 3;
            if (code == TopRook) total += 5;
            if (code == TopQueen) total += 9;
        }
    }
    return total;
}
}  // namespace

// Returns false when a king is missing or the side to move has no legal move; otherwise ply 1
// holds the legal root moves, pre-scored, with the root evaluated.
bool Engine::PrepareRoot() {
    SearchState& s = search;
    // Every ply above 0 starts from ply 0's castling rights, with check, extension and key state
    // cleared, so nothing from the previous search leaks in.
    for (int p = 1; p < PlyCount; ++p) {
        pos.LastMoveIndex[p] = NoMoves;
        s.SearchMoveIndex[p] = FreshNode;
        s.LegalCountdown[p] = 254;
        s.BestFrom[p] = 21;
        s.BestTo[p] = 21;
        pos.CastleRights[p] = pos.CastleRights[0];
        pos.EpFile[p] = 10;
        pos.TopInCheck[p] = 0;
        pos.BottomInCheck[p] = 0;
        s.NullMoveMarker[p] = 0;
        s.CheckExtensions[p] = 0;
        s.CheckCredit[p] = 0;
        s.PlyKey[p] = 0;
        s.PlyLock[p] = 0;
        s.PlyLock8[p] = 0;
        s.ChildReturned[p] = 0;
        s.ExtendedHere[p] = 0;
        s.CheckingQuiescence[p] = 0;
        s.SavedLastMoveIndex[p] = 0;
    }
    pos.LastMoveIndex[0] = NoMoves;
    s.SearchMoveIndex[0] = FreshNode;
    s.LegalCountdown[0] = 254;
    s.BestFrom[0] = 21;
    s.BestTo[0] = 21;
    s.BestRootIndex = 0;
    s.RootFinished = 0;
    s.StopSearch = 0;
    pos.CurrentPly = 1;
    s.IterationDepth = s.Horizon = s.NominalHorizon = 2;

    CopyGameToSearch(pos);
    // Ply 1 is the root: it inherits the game's castling and en-passant state, and its check flags
    // are computed from the freshly copied board.
    pos.CastleRights[1] = pos.CastleRights[0];
    pos.EpFile[1] = pos.EpFile[0];
    pos.TopInCheck[1] = TopKingInCheck(pos.SearchBoard);
    pos.BottomInCheck[1] = BottomKingInCheck(pos.SearchBoard);

    const std::uint8_t topKing = static_cast<std::uint8_t>(FindKing<Side::Top>(pos.SearchBoard));
    const std::uint8_t bottomKing = static_cast<std::uint8_t>(FindKing<Side::Bottom>(pos.SearchBoard));
    // A set-up position with the side not to move in check lets a king be
    // taken; without both kings there is nothing to search (and no square to
    // test attacks on).
    if (topKing == 0 || bottomKing == 0) {
        pos.LastMoveIndex[1] = NoMoves;
        return false;
    }
    // Plies 0 to 2 get the king squares, because the legality test below reads the king square at
    // ply 2 after a move made at ply 1.
    for (int p = 0; p <= 2; ++p) {
        pos.TopKingSquare[p] = topKing;
        pos.BottomKingSquare[p] = bottomKing;
    }

    const HashKey rootKey = ComputeHashKey(pos, hash.HashEntries, 1, pos.CastleRights[1], pos.EpFile[1]);
    s.PlyKey[1] = rootKey.key;
    s.PlyLock[1] = rootKey.lock;
    s.PlyLock8[1] = rootKey.check;

    const PositionSignature signature = ComputeSignature(pos);
    s.RootSignaturePawns = signature.pawns;
    s.RootSignatureMen = signature.men;

    s.ThinkFactor = static_cast<std::uint8_t>(75 + random.below(40));
    s.RestartCount = 0;

    // A side with less than 4 material counts as in the endgame: a lone bishop (3) does, a rook
    // (5) does not; with no pieces on either side, check extensions are limited to 0.
    const int topMaterial = PieceMaterial(pos, true), bottomMaterial = PieceMaterial(pos, false);
    s.TopEndgame = topMaterial < 4 ? 1 : 0;
    s.BottomEndgame = bottomMaterial < 4 ? 1 : 0;
    s.CheckExtensionLimit = (topMaterial == 0 || bottomMaterial == 0) ? 0 : 1;
    // Without selective search both sides are treated as in the endgame.
    if (!settings.SelectiveSearch) s.TopEndgame = s.BottomEndgame = 1;

    s.TopPawnOnSeventh = 0;
    s.BottomPawnOnSeventh = 0;
    for (int column = 0; column < 8; ++column) {
        if (pos.SearchBoard[81 + column] == TopPawn) s.TopPawnOnSeventh = 1;
        if (pos.SearchBoard[31 + column] == BottomPawn) s.BottomPawnOnSeventh = 1;
    }

    // The move stored for the root position is tried first.
    s.HashMove = MovePair{21, 21};
    // The stored move is used only when both the lock and the check value match the root key.
    if (hash.HashLockTable[rootKey.key] == rootKey.lock && hash.HashCheckTable[rootKey.key] == rootKey.check)
        s.HashMove = MovePair{hash.HashFrom[rootKey.key], hash.HashTo[rootKey.key]};

    // Legal root moves only, in generation order.
    const std::uint8_t last = GenerateMoves<Side::Top>(pos, OrderingHintsAt(pos, s, 1), 1);
    int kept = 0;
    if (last != NoMoves) {
        SavePosition(pos, 1);
        // Each move is made and unmade, and only those that leave the top king unattacked are
        // kept; kept never passes i, so compaction in place overwrites only moves already read.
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
    // No legal move means mate or stalemate, and there is nothing to search.
    if (kept == 0) return false;

    // Pre-scoring runs after the filter, so only legal moves are ordered.
    PreScoreMoves(pos, s, eval, settings);
    SetUpRootBoard(pos);

    const std::int16_t credit = pos.TopInCheck[1] != 0 ? 14 : 0;
    for (int p = 0; p <= 2; ++p) {
        s.CheckCredit[p] = credit;
        s.CheckExtensions[p] = 0;
    }
    // Ply bounds start fully open; the aspiration window is then set from the root's static
    // evaluation.
    s.PlyBound[0] = 32000;
    s.PlyBound[1] = -32000;
    s.PlyBound[2] = s.PlyBound[0];
    s.BestScore[1] = -32500;
    s.WindowLow = s.PlyBound[1];
    s.WindowHigh = s.PlyBound[0];
    s.WindowState = 0;
    s.WidenStep = 0;
    pos.CurrentPly = 1;
    eval.LazyUpper = 32500;
    eval.LazyLower = -32500;
    s.Score = Evaluate(pos, eval, settings);
    SetAspirationWindow(s, settings.SpeculativeStyle);
    s.StaticRootScore = s.Score;
    s.SearchMoveIndex[1] = 0;
    s.ChildReturned[1] = 0;

    // Standard output gets one combined line, while the log gets two separate lines.
    out.line(ShortText("Legal moves: ").appendNumber(kept).append("   Static score: ").appendNumber(s.Score).view());
    out.log(ShortText("Legal moves: ").appendNumber(kept).view());
    out.log(ShortText("Static score: ").appendNumber(s.Score).view());
    return true;
}

}  // namespace tarvolen
