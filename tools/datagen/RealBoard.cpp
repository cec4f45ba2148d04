/*
 * Translates between the engine's board and real squares and colours. The engine keeps its own
 * side on top and turns the board when it plays White; the generator uses squares a1..h8 (rank * 8
 * + file) and White and Black. Square conversion depends on Flipped alone. Moves are generated and
 * played through the side template chosen by who is to move, so one real move plays on two boards
 * turned opposite ways. Alongside are the text form of moves and tests on training positions:
 * captures, promotions and insufficient material.
 */
#include "RealBoard.h"

#include <algorithm>

#include "position/Attacks.h"
#include "position/Generate.h"
#include "position/MakeMove.h"
#include "position/Side.h"

namespace tarvolen::datagen {

namespace {

// Indexed by promotion kind minus Knight, so the kinds must run Knight, Bishop, Rook, Queen in
// that order.
constexpr char PromotionLetters[] = "nbrq";  // Knight..Queen

// The real colour of the top side: Black unless the board is turned.
std::uint8_t TopColour(const Position& pos) { return pos.Flipped == 0 ? Black : White; }

// The engine's piece code of side S for a promotion kind.
template <Side S>
PieceCode PromotionCode(std::uint8_t kind) {
    using T = SideTraits<S>;
    // Any other kind, NoPromotion included, gives a queen. That is how a last-rank pawn move
    // without a letter becomes a queen's promotion.
    switch (kind) {
        case Knight: return T::Knight;
        case Bishop: return T::Bishop;
        case Rook: return T::Rook;
        default: return T::Queen;
    }
}

// The kind a promotion code of either side stands for; a queen for any
// value outside knight..queen, as the move lists have it.
std::uint8_t PromotionKind(PieceCode code) {
    if ((code >= TopKnight && code <= TopQueen) || (code >= BottomKnight && code <= BottomQueen))
        return static_cast<std::uint8_t>(code % 10 - TopPawn);
    return Queen;
}

// Returns nothing when FindLegalMove rejects the move, and when a move that does not promote
// carries a promotion letter. A promoting move without a letter is played as a queen promotion.
template <Side S>
std::optional<GameEndClaims> PlayAs(Game& game, const RealMove& move) {
    using T = SideTraits<S>;
    Position& pos = game.position();
    const Square from = BoardSquare(pos, move.from), to = BoardSquare(pos, move.to);
    const int slot = game.FindLegalMove<S>(from, to, 1);
    if (slot < 0) return std::nullopt;
    const bool promotes = pos.GameBoard[from] == T::Pawn && T::OnPromotionRow(to);
    if (!promotes && move.promotion != NoPromotion) return std::nullopt;
    const PieceCode promotion = PromotionCode<S>(move.promotion);
    return game.PlayMove<S>(from, to, promotion);
}

template <Side S>
std::vector<RealMove> LegalMovesAs(Game& game) {
    using T = SideTraits<S>;
    Position& pos = game.position();
    // Moves are generated on the search board at ply 1. The game board is therefore copied there,
    // and ply 1's castling rights, en passant file and check flags are taken from the game's ply-0
    // state.
    CopyGameToSearch(pos);
    pos.CastleRights[1] = pos.CastleRights[0];
    pos.EpFile[1] = pos.EpFile[0];
    pos.TopInCheck[1] = TopKingInCheck(pos.SearchBoard);
    pos.BottomInCheck[1] = BottomKingInCheck(pos.SearchBoard);
    const std::uint8_t last = GenerateMoves<S>(pos, OrderingHints{}, 1);
    std::vector<RealMove> candidates;
    if (last != NoMoves) {
        for (int i = 0; i <= last; ++i) {
            const Square from = pos.Moves.from(i, 1), to = pos.Moves.to(i, 1);
            RealMove m{RealSquare(pos, from), RealSquare(pos, to), NoPromotion};
            // Only a pawn reaching its last row gets a promotion kind. Every other move keeps
            // NoPromotion, so its text has no letter.
            if (pos.GameBoard[from] == T::Pawn && T::OnPromotionRow(to))
                m.promotion = PromotionKind(pos.Moves.promotion(i, 1));
            // The generated list can hold the same real move more than once; each one is kept only
            // once.
            if (std::find(candidates.begin(), candidates.end(), m) == candidates.end()) candidates.push_back(m);
        }
    }
    // FindLegalMove makes its own list: each candidate is tried on it.
    std::vector<RealMove> legal;
    for (const RealMove& m : candidates)
        if (game.FindLegalMove<S>(BoardSquare(pos, m.from), BoardSquare(pos, m.to), 1) >= 0) legal.push_back(m);
    return legal;
}

}  // namespace

// Squares count from a1 = 0: "e2e4" gives from (2 - 1) * 8 + 4 = 12 and to 3 * 8 + 4 = 28. A fifth
// letter outside nbrq rejects the text, and that includes an uppercase letter.
std::optional<RealMove> ParseMoveText(std::string_view text) {
    if (text.size() != 4 && text.size() != 5) return std::nullopt;
    auto file = [](char c) { return c >= 'a' && c <= 'h'; };
    auto rank = [](char c) { return c >= '1' && c <= '8'; };
    if (!file(text[0]) || !rank(text[1]) || !file(text[2]) || !rank(text[3])) return std::nullopt;
    RealMove m;
    m.from = static_cast<std::uint8_t>((text[1] - '1') * 8 + (text[0] - 'a'));
    m.to = static_cast<std::uint8_t>((text[3] - '1') * 8 + (text[2] - 'a'));
    if (text.size() == 5) {
        const std::string_view letters(PromotionLetters);
        const std::size_t k = letters.find(text[4]);
        if (k == std::string_view::npos) return std::nullopt;
        m.promotion = static_cast<std::uint8_t>(Knight + k);
    }
    return m;
}

std::string MoveText(const RealMove& move) {
    std::string text;
    for (const std::uint8_t square : {move.from, move.to}) {
        text += static_cast<char>('a' + square % 8);
        text += static_cast<char>('1' + square / 8);
    }
    if (move.promotion != NoPromotion) text += PromotionLetters[move.promotion - Knight];
    return text;
}

// Unturned, board row 0 is rank 8 and the columns are the files a to h. Turned, the rows count up
// from rank 1 and the columns run h to a. Example: row 6, column 4 gives 12 (e2) unturned and 51
// (d7) turned.
std::uint8_t RealSquare(const Position& pos, Square square) {
    const int row = RowOf(square), column = ColumnOf(square);
    const int file = pos.Flipped == 0 ? column : 7 - column;
    const int rank = pos.Flipped == 0 ? 7 - row : row;
    return static_cast<std::uint8_t>(rank * 8 + file);
}

// The inverse of RealSquare: 12 (e2) gives row 6, column 4 on an unturned board.
Square BoardSquare(const Position& pos, std::uint8_t real) {
    const int file = real % 8, rank = real / 8;
    return pos.Flipped == 0 ? SquareAt(7 - rank, file) : SquareAt(rank, 7 - file);
}

TrainingPosition ToTrainingPosition(const Position& pos) {
    TrainingPosition p;
    // Top men take the top colour and bottom men the other colour, each with its kind counted from
    // its own side's pawn code.
    const std::uint8_t top = TopColour(pos), bottom = top == White ? Black : White;
    for (int row = 0; row < 8; ++row) {
        for (int column = 0; column < 8; ++column) {
            const Square square = SquareAt(row, column);
            const PieceCode code = pos.GameBoard[square];
            std::uint8_t man = NoMan;
            if (IsTopPiece[code] != 0) man = ManCode(top, static_cast<std::uint8_t>(code - TopPawn));
            if (IsBottomPiece[code] != 0) man = ManCode(bottom, static_cast<std::uint8_t>(code - BottomPawn));
            p.squares[RealSquare(pos, square)] = man;
        }
    }
    p.sideToMove = pos.SideToMove == 0 ? White : Black;
    // Tens digit the top side's rights, units the bottom side's; 1 king
    // side, 2 queen side.
    const int castle = pos.CastleRights[0];
    const int whiteDigit = top == White ? castle / 10 : castle % 10;
    const int blackDigit = top == White ? castle % 10 : castle / 10;
    if (whiteDigit & 1) p.castling |= WhiteKingSide;
    if (whiteDigit & 2) p.castling |= WhiteQueenSide;
    if (blackDigit & 1) p.castling |= BlackKingSide;
    if (blackDigit & 2) p.castling |= BlackQueenSide;
    // An en passant file below 8 is set. The target square is on the sixth rank when White moves
    // and on the third when Black does: file 4, unturned, with White to move gives 5 * 8 + 4 = 44
    // (e6).
    const int ep = pos.EpFile[0];
    if (ep < 8) {
        const int file = pos.Flipped == 0 ? ep : 7 - ep;
        const int rank = p.sideToMove == White ? 5 : 2;
        p.enPassant = static_cast<std::uint8_t>(rank * 8 + file);
    }
    p.halfmoveClock = pos.HalfmoveClock;
    return p;
}

bool SideToMoveInCheck(const Position& pos) {
    return (pos.topToMove() ? TopKingInCheck(pos.GameBoard) : BottomKingInCheck(pos.GameBoard)) != 0;
}

// A pawn that changes file onto an empty square can only be capturing en passant, and a pawn
// reaching rank 1 or rank 8 promotes.
bool IsCaptureOrPromotion(const TrainingPosition& position, const RealMove& move) {
    const std::uint8_t mover = position.squares[move.from];
    if (position.squares[move.to] != NoMan) return true;
    if (mover == NoMan || KindOf(mover) != Pawn) return false;
    const bool lastRank = move.to / 8 == 7 || move.to / 8 == 0;
    const bool sideways = move.from % 8 != move.to % 8;  // onto an empty square: en passant
    return lastRank || sideways;
}

// Any pawn, rook or queen ends the test at once with false. Two or more minors pass only as
// bishops on one colour: king and two light-squared bishops against king counts, but king and
// bishop against king and knight does not.
bool InsufficientMaterial(const TrainingPosition& position) {
    int minors = 0, knights = 0;
    bool lightBishop = false, darkBishop = false;
    for (int square = 0; square < 64; ++square) {
        const std::uint8_t man = position.squares[static_cast<std::size_t>(square)];
        if (man == NoMan) continue;
        switch (KindOf(man)) {
            case King: break;
            case Knight: ++minors; ++knights; break;
            case Bishop:
                ++minors;
                // a1 (file 0 + rank 0 even) is a dark square.
                ((square % 8 + square / 8) % 2 == 0 ? darkBishop : lightBishop) = true;
                break;
            default: return false;  // a pawn, rook or queen
        }
    }
    if (minors <= 1) return true;
    return knights == 0 && !(lightBishop && darkBishop);
}

// Both functions choose the side template by who is to move, so callers need not know the board's
// orientation.
std::vector<RealMove> LegalMoves(Game& game) {
    return game.position().topToMove() ? LegalMovesAs<Side::Top>(game) : LegalMovesAs<Side::Bottom>(game);
}

std::optional<GameEndClaims> PlayRealMove(Game& game, const RealMove& move) {
    return game.position().topToMove() ? PlayAs<Side::Top>(game, move) : PlayAs<Side::Bottom>(game, move);
}

// The promotion code is read only when the moving piece is a pawn reaching its last row. Any other
// move gets NoPromotion, whatever the code holds.
RealMove RealMoveOf(const Position& pos, Square from, Square to, PieceCode promotion) {
    RealMove m{RealSquare(pos, from), RealSquare(pos, to), NoPromotion};
    const PieceCode piece = pos.GameBoard[from];
    const bool promotes = (piece == TopPawn && SideTraits<Side::Top>::OnPromotionRow(to)) ||
                          (piece == BottomPawn && SideTraits<Side::Bottom>::OnPromotionRow(to));
    if (promotes) m.promotion = PromotionKind(promotion);
    return m;
}

}  // namespace tarvolen::datagen
