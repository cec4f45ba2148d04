#include "position/Game.h"

#include <array>
#include <cstdint>

#include "position/Attacks.h"
#include "position/Consistency.h"
#include "position/Generate.h"
#include "position/Keys.h"
#include "position/MakeMove.h"
#include "position/Orientation.h"
#include "position/Zobrist.h"
#include "runtime/Text.h"

namespace tarvolen {

namespace {

// The fifty-move count stops at the history's last index; the claim needs
// only 100.
inline constexpr int HalfmoveClockLimit = HistoryEntries - 1;

PieceCode PieceOfLetter(char c) {
    switch (c) {
        case 'k': return TopKing;
        case 'q': return TopQueen;
        case 'r': return TopRook;
        case 'b': return TopBishop;
        case 'n': return TopKnight;
        case 'p': return TopPawn;
        case 'K': return BottomKing;
        case 'Q': return BottomQueen;
        case 'R': return BottomRook;
        case 'B': return BottomBishop;
        case 'N': return BottomKnight;
        case 'P': return BottomPawn;
        default: return 0;
    }
}

// A position the engine can play from: one king a side, at most 16 men a side,
// no pawn on the first or last rank.
bool IsPlayablePosition(const Board& board) {
    int topKings = 0, bottomKings = 0, topMen = 0, bottomMen = 0;
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            const PieceCode code = board[SquareAt(row, column)];
            if (code == TopKing) ++topKings;
            if (code == BottomKing) ++bottomKings;
            if (IsTopPiece[code] != 0) ++topMen;
            if (IsBottomPiece[code] != 0) ++bottomMen;
            if ((row == 0 || row == 7) && (code == TopPawn || code == BottomPawn)) return false;
        }
    }
    return topKings == 1 && bottomKings == 1 && topMen <= 16 && bottomMen <= 16;
}

// Castling rights in real colours (the tens digit Black's), as the keys have
// them, so that a position compares equal across a board turn.
std::uint8_t RealCastle(std::uint8_t castle, std::uint8_t flipped) {
    return flipped == 0 ? castle : static_cast<std::uint8_t>((castle % 10) * 10 + castle / 10);
}

std::uint8_t RealEnPassant(std::uint8_t ep, std::uint8_t flipped) {
    return (flipped == 0 || ep >= 8) ? ep : static_cast<std::uint8_t>(7 - ep);
}

}  // namespace

Game::Game() : pos_(std::make_unique<Position>()), snapshots_(std::make_unique<std::array<Snapshot, RecordEntries>>()) {}

// ---------------------------------------------------------------------------
// A new game

void Game::NewGame() {
    Position& pos = *pos_;
    pos.GameBoard.fill(Border);
    pos.SearchBoard.fill(Border);
    pos.LineBoard.fill(Border);
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            pos.GameBoard[SquareAt(row, column)] = Empty;
            pos.SearchBoard[SquareAt(row, column)] = Empty;
        }
    }
    for (int p = 0; p < PlyCount; ++p) {
        pos.LastMoveIndex[p] = NoMoves;
        pos.CastleRights[p] = AllCastlingRights;
        pos.EpFile[p] = NoEnPassant;
        pos.TopInCheck[p] = 0;
        pos.BottomInCheck[p] = 0;
    }
    pos.Moves.From.fill(NoMoveSquare);
    pos.Moves.To.fill(NoMoveSquare);
    pos.Moves.Promotion.fill(TopQueen);
    pos.SquareBackup.fill(Border);

    pos.CastleRights[0] = AllCastlingRights;
    pos.Flipped = 0;
    pos.SideToMove = 0;

    static constexpr std::array<PieceCode, 8> topBackRow{TopRook,  TopKnight, TopBishop, TopQueen,
                                                         TopKing,  TopBishop, TopKnight, TopRook};
    static constexpr std::array<PieceCode, 8> bottomBackRow{BottomRook, BottomKnight, BottomBishop, BottomQueen,
                                                            BottomKing, BottomBishop, BottomKnight, BottomRook};
    for (int column = 0; column < 8; ++column) {
        pos.GameBoard[SquareAt(0, column)] = topBackRow[column];
        pos.GameBoard[SquareAt(1, column)] = TopPawn;
        pos.GameBoard[SquareAt(6, column)] = BottomPawn;
        pos.GameBoard[SquareAt(7, column)] = bottomBackRow[column];
    }

    pos.GameMoveCount = 0;
    pos.HalfmoveClock = 0;
    engineMoves_ = 0;
    opponentMoves_ = 0;
    RecordStartingPosition();
    TARVOLEN_ASSERT_GAME(pos);
}

// ---------------------------------------------------------------------------
// Position texts

bool Game::SetUpPosition(std::string_view text) {
    Position& pos = *pos_;
    // Characters by 1-based position; NoChar past the end.
    auto at = [&](std::size_t k) { return k >= 1 && k <= text.size() ? text[k - 1] : NoChar; };

    // Read the whole text first, so that a refused position changes nothing.
    Board board;
    board.fill(Border);
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column) board[SquareAt(row, column)] = Empty;

    int s = 0;
    std::size_t i = 1;
    while (s <= 63 && i <= text.size()) {
        const char c = at(i);
        const int square = SquareAt(s / 8, s % 8);
        board[square] = Empty;
        const PieceCode piece = PieceOfLetter(c);
        if (piece != 0) {
            board[square] = piece;
            s += 1;
        } else if (c != '/') {
            s += DigitValue(c);
        }
        i += 1;
    }

    i += 1;  // over the blank
    const std::uint8_t side = at(i) == 'b' ? 1 : 0;

    i += 2;
    // Each castling letter counts once, so a garbled field cannot add up to a
    // right it does not name.
    bool seenK = false, seenQ = false, seenk = false, seenq = false;
    while (i <= text.size() && at(i) != ' ') {
        const char c = at(i);
        if (c == 'K') seenK = true;
        if (c == 'Q') seenQ = true;
        if (c == 'k') seenk = true;
        if (c == 'q') seenq = true;
        i += 1;
    }
    const std::uint8_t castle =
        static_cast<std::uint8_t>((seenK ? 1 : 0) + (seenQ ? 2 : 0) + (seenk ? 10 : 0) + (seenq ? 20 : 0));

    // The side that has just moved may not stand in check: its king could be
    // taken.  With the top side Black, White to move means Black just moved.
    const bool justMovedInCheck = side == 0 ? TopKingInCheck(board) != 0 : BottomKingInCheck(board) != 0;
    if (!IsPlayablePosition(board) || justMovedInCheck) return false;

    // En passant: the square behind a pawn that has just double-stepped; it
    // counts only when an opposing pawn stands beside that pawn, ready to take.
    std::uint8_t ep = NoEnPassant;
    i += 1;
    const char epFile = at(i), epRank = at(i + 1);
    if (epFile >= 'a' && epFile <= 'h') {
        const int column = epFile - 'a';
        // With the top side Black: rank 3 means a White (bottom) pawn on rank 4
        // (row 4) and Black to move; rank 6 a Black (top) pawn on rank 5 (row 3).
        int row = -1;
        PieceCode mover = 0, taker = 0;
        if (epRank == '3' && side == 1) {
            row = 4;
            mover = BottomPawn;
            taker = TopPawn;
        } else if (epRank == '6' && side == 0) {
            row = 3;
            mover = TopPawn;
            taker = BottomPawn;
        }
        if (row >= 0) {
            const int pawnSquare = SquareAt(row, column);
            if (board[pawnSquare] == mover && (board[pawnSquare - 1] == taker || board[pawnSquare + 1] == taker))
                ep = static_cast<std::uint8_t>(column);
        }
    }

    pos.GameBoard = board;
    pos.CastleRights[0] = castle;
    pos.EpFile[0] = ep;
    pos.GameMoveCount = 0;
    pos.HalfmoveClock = 0;
    pos.Flipped = 0;
    pos.SideToMove = side;
    engineMoves_ = 0;
    opponentMoves_ = 0;
    pos.TopInCheck[0] = TopKingInCheck(pos.GameBoard);
    pos.BottomInCheck[0] = BottomKingInCheck(pos.GameBoard);
    RecordStartingPosition();
    TARVOLEN_ASSERT_GAME(pos);
    return true;
}

// ---------------------------------------------------------------------------
// Orientation

void Game::Turn() {
    TurnPosition(*pos_);
    std::swap(engineMoves_, opponentMoves_);
}

// ---------------------------------------------------------------------------
// Moves

template <Side S>
int Game::FindLegalMove(Square from, Square to, std::uint8_t ply) {
    Position& pos = *pos_;
    CopyGameToSearch(pos);
    pos.CastleRights[ply] = pos.CastleRights[0];
    pos.EpFile[ply] = pos.EpFile[0];
    pos.TopInCheck[ply] = TopKingInCheck(pos.SearchBoard);
    pos.BottomInCheck[ply] = BottomKingInCheck(pos.SearchBoard);
    // Only the first match counts, so the list needs no ordering.
    const std::uint8_t last = GenerateMoves<S>(pos, OrderingHints{}, ply);
    int slot = -1;
    if (last != NoMoves)
        for (int i = 0; i <= last && slot < 0; ++i)
            if (pos.Moves.from(i, ply) == from && pos.Moves.to(i, ply) == to) slot = i;
    if (slot < 0) return -1;
    MakeMove(pos, static_cast<std::uint8_t>(slot), ply);
    const bool leavesKingAttacked = KingInCheck<S>(pos.SearchBoard) != 0;
    CopyGameToSearch(pos);
    return leavesKingAttacked ? -1 : slot;
}

template <Side S>
GameEndClaims Game::PlayMove(Square from, Square to, PieceCode promotion) {
    Position& pos = *pos_;
    CopyGameToSearch(pos);
    pos.CastleRights[1] = pos.CastleRights[0];
    pos.EpFile[1] = pos.EpFile[0];
    pos.Moves.from(0, 1) = from;
    pos.Moves.to(0, 1) = to;
    pos.Moves.promotion(0, 1) = promotion;
    MakeMove(pos, 0, 1);
    return PlayMadeMove<S>(from, to);
}

template <Side S>
GameEndClaims Game::PlayMadeMove(Square from, Square to) {
    using T = SideTraits<S>;
    Position& pos = *pos_;
    // What a takeback needs to restore the game as it stands now.
    Snapshot* before = nullptr;
    if (pos.GameMoveCount >= 0 && pos.GameMoveCount < RecordEntries) {
        before = &(*snapshots_)[static_cast<std::size_t>(pos.GameMoveCount)];
        before->board = pos.GameBoard;
        before->castle = pos.CastleRights[0];
        before->ep = pos.EpFile[0];
        before->topInCheck = pos.TopInCheck[0];
        before->bottomInCheck = pos.BottomInCheck[0];
        before->sideToMove = pos.SideToMove;
        before->flipped = pos.Flipped;
        before->halfmoveClock = pos.HalfmoveClock;
        before->engineMoves = engineMoves_;
        before->opponentMoves = opponentMoves_;
    }

    const bool pawnMove = pos.GameBoard[from] == T::Pawn;
    const bool capture = T::Enemy[pos.GameBoard[to]] == 1;
    if (pawnMove || capture)
        pos.HalfmoveClock = 0;
    else if (pos.HalfmoveClock < HalfmoveClockLimit)
        pos.HalfmoveClock += 1;
    if (before != nullptr) {
        before->historyIndex = pos.HalfmoveClock;
        before->historyEntry = pos.PositionHistory[pos.HalfmoveClock];
    }

    // The side argument of the key says who is to move now: the top side after
    // a bottom move.
    RecordPosition(S == Side::Top ? 0 : 1, pos.CastleRights[2], pos.EpFile[2], pos.SideToMove);

    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            pos.GameBoard[SquareAt(row, column)] = pos.SearchBoard[SquareAt(row, column)];
    pos.CastleRights[0] = pos.CastleRights[2];
    pos.EpFile[0] = pos.EpFile[2];
    pos.TopInCheck[0] = TopKingInCheck(pos.SearchBoard);
    pos.BottomInCheck[0] = BottomKingInCheck(pos.SearchBoard);

    if (pos.GameMoveCount >= 0 && pos.GameMoveCount < RecordEntries) {
        pos.GameRecordFrom[pos.GameMoveCount] = from;
        pos.GameRecordTo[pos.GameMoveCount] = to;
        pos.GameRecordFlipped[pos.GameMoveCount] = pos.Flipped;
    }
    if (pos.GameMoveCount < INT16_MAX) pos.GameMoveCount += 1;
    std::int16_t& moves = S == Side::Top ? engineMoves_ : opponentMoves_;
    if (moves < INT16_MAX) moves += 1;

    const GameEndClaims claims = CheckGameEndAfterMove<S>(pos);
    pos.SideToMove = pos.SideToMove == 0 ? 1 : 0;
    TARVOLEN_ASSERT_GAME(pos);
    return claims;
}

bool Game::TakeBack(int count) {
    Position& pos = *pos_;
    if (count < 1 || count > pos.GameMoveCount || pos.GameMoveCount > RecordEntries) return false;
    for (int i = 0; i < count; ++i) {
        const Snapshot& before = (*snapshots_)[static_cast<std::size_t>(pos.GameMoveCount - 1)];
        pos.GameBoard = before.board;
        pos.CastleRights[0] = before.castle;
        pos.EpFile[0] = before.ep;
        pos.TopInCheck[0] = before.topInCheck;
        pos.BottomInCheck[0] = before.bottomInCheck;
        pos.SideToMove = before.sideToMove;
        pos.Flipped = before.flipped;
        pos.PositionHistory[before.historyIndex] = before.historyEntry;
        pos.HalfmoveClock = before.halfmoveClock;
        engineMoves_ = before.engineMoves;
        opponentMoves_ = before.opponentMoves;
        pos.GameMoveCount -= 1;
    }
    CopyGameToSearch(pos);
    TARVOLEN_ASSERT_GAME(pos);
    return true;
}

template int Game::FindLegalMove<Side::Top>(Square, Square, std::uint8_t);
template int Game::FindLegalMove<Side::Bottom>(Square, Square, std::uint8_t);
template GameEndClaims Game::PlayMove<Side::Top>(Square, Square, PieceCode);
template GameEndClaims Game::PlayMove<Side::Bottom>(Square, Square, PieceCode);
template GameEndClaims Game::PlayMadeMove<Side::Top>(Square, Square);
template GameEndClaims Game::PlayMadeMove<Side::Bottom>(Square, Square);

// ---------------------------------------------------------------------------
// Repetition history

void Game::RecordPosition(std::uint8_t keySide, std::uint8_t castle, std::uint8_t ep, std::uint8_t side) {
    Position& pos = *pos_;
    const HashKey key = ComputeHashKey(pos, keyTableSize_, keySide, castle, ep);
    HistoryEntry& entry = pos.PositionHistory[pos.HalfmoveClock];
    entry.key = key.key;
    entry.lock = key.lock;
    entry.side = side;
    entry.castle = RealCastle(castle, pos.Flipped);
    entry.ep = RealEnPassant(ep, pos.Flipped);
    entry.zobrist = PositionKey(MenKey(pos.SearchBoard, pos.Flipped), pos.Flipped, keySide == 1, castle, ep);
}

void Game::RecordStartingPosition() {
    Position& pos = *pos_;
    // The position on the game board counts as its first occurrence; its side
    // byte is the colour that would have moved into it.
    CopyGameToSearch(pos);
    RecordPosition(pos.topToMove() ? 1 : 0, pos.CastleRights[0], pos.EpFile[0], pos.SideToMove == 0 ? 1 : 0);
}

}  // namespace tarvolen
