#include "position/MakeMove.h"

#include <cassert>
#include <cstring>

#include "position/Consistency.h"
#include "position/Side.h"

// With assertions on, every make, unmake and restore checks the board and the
// ply state it leaves (TARVOLEN_ASSERT_SEARCH_BOARD).  The kings are not
// demanded here: the game-level callers (user and book moves, the end of game
// test, the thinking output's line) play on scratch plies whose king squares
// nobody keeps, and the primitives are also tried on boards without kings.
// The search's nodes, where the king squares do hold, are checked where they
// are set up.

namespace tarvolen {

// The playing squares of a row are eight adjacent cells, in the boards and
// in each ply's backup alike: they are copied a row at a time.  The frame
// cells in between are left alone.
namespace {
inline void CopyPlayingSquares(std::uint8_t* to, const std::uint8_t* from) {
    for (int row = 0; row < 8; ++row) std::memcpy(to + SquareAt(row, 0), from + SquareAt(row, 0), 8);
}
}  // namespace

void CopyGameToSearch(Position& pos) { CopyPlayingSquares(pos.SearchBoard.data(), pos.GameBoard.data()); }

void SavePosition(Position& pos, std::uint8_t ply) {
    CopyPlayingSquares(&pos.backup(0, ply), pos.SearchBoard.data());
}

void RestorePosition(Position& pos, std::uint8_t ply) {
    CopyPlayingSquares(pos.SearchBoard.data(), &pos.backup(0, ply));
    TARVOLEN_ASSERT_SEARCH_BOARD(pos, ply);
}

namespace {

// A king two columns away from its home square has castled: its rook goes
// from the corner on that side to the square the king passed.
template <Side S>
bool IsCastling(const Position& pos, int from, int to) {
    return from == SideTraits<S>::KingHome(pos.Flipped) && (to == from + 2 || to == from - 2);
}
template <Side S>
int CastlingCorner(int from, int to) {
    return SideTraits<S>::CornerRow + (to > from ? 7 : 0);
}

// Moves of side S.  Returns the code that lands on the to-square.
template <Side S>
PieceCode MakeSideMove(Position& pos, int from, int to, std::uint8_t promotion, int ply) {
    using T = SideTraits<S>;
    using O = SideTraits<Opposite(S)>;
    Board& b = pos.SearchBoard;
    const int next = ply + 1;
    const PieceCode piece = b[from];
    PieceCode placed = piece;
    const int rights = pos.CastleRights[ply];

    if (piece == T::Pawn) {
        // A double step next to an enemy pawn opens en passant on its column.
        if (to - from == T::DoubleStep && (b[to - 1] == O::Pawn || b[to + 1] == O::Pawn))
            pos.EpFile[next] = static_cast<std::uint8_t>(ColumnOf(static_cast<Square>(from)));
        if (T::OnPromotionRow(to))
            placed = (promotion >= T::Knight && promotion <= T::Queen) ? promotion : T::DefaultPromotion;
        // A diagonal step onto an empty square takes the pawn beside.
        if ((to == from + T::EpTowardLowerColumn || to == from + T::EpTowardHigherColumn) && b[to] == Empty)
            b[to - T::Forward] = Empty;
    } else if (piece == T::Rook) {
        const int digit = CastleDigit<S>(static_cast<std::uint8_t>(rights));
        if ((digit == 1 || digit == 3) && from == KingSideCorner<S>(pos.Flipped))
            pos.CastleRights[next] = static_cast<std::uint8_t>(rights - T::CastleDigitUnit);
        if ((digit == 2 || digit == 3) && from == QueenSideCorner<S>(pos.Flipped))
            pos.CastleRights[next] = static_cast<std::uint8_t>(rights - 2 * T::CastleDigitUnit);
    } else if (piece == T::King) {
        (pos.*T::KingSquare)[next] = static_cast<std::uint8_t>(to);
        const int digit = CastleDigit<S>(static_cast<std::uint8_t>(rights));
        pos.CastleRights[next] = static_cast<std::uint8_t>(rights - digit * T::CastleDigitUnit);
        if (IsCastling<S>(pos, from, to)) {
            b[(from + to) / 2] = T::Rook;
            b[CastlingCorner<S>(from, to)] = Empty;
        }
    }

    // Landing on an enemy corner takes the rook standing there (if any): the
    // enemy loses castling on that side, so that no other rook reaching the
    // corner later could use the right.
    // (The two corners of the enemy home row, whichever way the board is turned.)
    if (to == O::CornerRow || to == O::CornerRow + 7) {
        const int enemyDigit = CastleDigit<Opposite(S)>(pos.CastleRights[next]);
        if ((enemyDigit & 1) != 0 && to == KingSideCorner<Opposite(S)>(pos.Flipped))
            pos.CastleRights[next] = static_cast<std::uint8_t>(pos.CastleRights[next] - O::CastleDigitUnit);
        if ((enemyDigit & 2) != 0 && to == QueenSideCorner<Opposite(S)>(pos.Flipped))
            pos.CastleRights[next] = static_cast<std::uint8_t>(pos.CastleRights[next] - 2 * O::CastleDigitUnit);
    }
    return placed;
}

template <Side S>
void UnmakeSideMove(Position& pos, int from, int to, int ply) {
    using T = SideTraits<S>;
    using O = SideTraits<Opposite(S)>;
    Board& b = pos.SearchBoard;
    const PieceCode piece = b[from];
    if (piece == T::King) {
        if (IsCastling<S>(pos, from, to)) {
            b[(from + to) / 2] = Empty;
            b[CastlingCorner<S>(from, to)] = T::Rook;
        }
    } else if (piece == T::Pawn) {
        if ((to - from == T::EpTowardLowerColumn || to - from == T::EpTowardHigherColumn) &&
            pos.backup(to, ply) == Empty)
            b[to - T::Forward] = O::Pawn;
    }
}

}  // namespace

void MakeMove(Position& pos, std::uint8_t slot, std::uint8_t ply) {
    CarryPlyState(pos, ply);

    const int from = pos.Moves.from(slot, ply);
    const int to = pos.Moves.to(slot, ply);
    const std::uint8_t promotion = pos.Moves.promotion(slot, ply);
    Board& b = pos.SearchBoard;
    const PieceCode piece = b[from];
    PieceCode placed = piece;
    if (IsTopPiece[piece] != 0)
        placed = MakeSideMove<Side::Top>(pos, from, to, promotion, ply);
    else if (IsBottomPiece[piece] != 0)
        placed = MakeSideMove<Side::Bottom>(pos, from, to, promotion, ply);

    b[to] = placed;
    // A from-square on the frame keeps its Border.
    b[from] = IsBorder[b[from]] != 0 ? Border : Empty;
    TARVOLEN_ASSERT_SEARCH_BOARD(pos, ply + 1);
}

template <Side S>
void MakeMoveOf(Position& pos, std::uint8_t slot, std::uint8_t ply) {
    CarryPlyState(pos, ply);

    const int from = pos.Moves.from(slot, ply);
    const int to = pos.Moves.to(slot, ply);
    Board& b = pos.SearchBoard;
    assert(SideTraits<S>::Own[b[from]] != 0);
    b[to] = MakeSideMove<S>(pos, from, to, pos.Moves.promotion(slot, ply), ply);
    b[from] = Empty;
    TARVOLEN_ASSERT_SEARCH_BOARD(pos, ply + 1);
}

template void MakeMoveOf<Side::Top>(Position&, std::uint8_t, std::uint8_t);
template void MakeMoveOf<Side::Bottom>(Position&, std::uint8_t, std::uint8_t);

void UnmakeMove(Position& pos, std::uint8_t slot, std::uint8_t ply) {
    const int from = pos.Moves.from(slot, ply);
    const int to = pos.Moves.to(slot, ply);
    Board& b = pos.SearchBoard;
    b[from] = pos.backup(from, ply);
    b[to] = pos.backup(to, ply);
    const PieceCode piece = b[from];
    if (IsTopPiece[piece] != 0)
        UnmakeSideMove<Side::Top>(pos, from, to, ply);
    else if (IsBottomPiece[piece] != 0)
        UnmakeSideMove<Side::Bottom>(pos, from, to, ply);
    TARVOLEN_ASSERT_SEARCH_BOARD(pos, ply);
}

}  // namespace tarvolen
