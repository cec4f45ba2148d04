// Moves typed on standard input: checked against the generated moves of the
// mover's colour, refused when illegal, otherwise played on the game position
// with all the bookkeeping of a game move, followed by the end-of-game test.
#include <string>

#include "frontend/Engine.h"
#include "hash/Keys.h"
#include "position/Attacks.h"
#include "position/GameEnd.h"
#include "position/Generate.h"
#include "position/MakeMove.h"
#include "position/Notation.h"
#include "position/Orientation.h"

namespace tarvolen {

namespace {
inline constexpr int HalfmoveClockLimit = HistoryEntries - 1;  // 170: the history's last index
}  // namespace

void Engine::TryUserMove(Mover mover) {
    if (mover == Mover::Engine)
        TryUserMoveFor<Side::Top>();
    else
        TryUserMoveFor<Side::Bottom>();
}

template <Side S>
void Engine::TryUserMoveFor() {
    using T = SideTraits<S>;
    const ShortText& input = front.InputLine;

    CopyGameToSearch(pos);
    pos.CastleRights[1] = pos.CastleRights[0];
    pos.EpFile[1] = pos.EpFile[0];
    pos.TopInCheck[1] = TopKingInCheck(pos.SearchBoard);
    pos.BottomInCheck[1] = BottomKingInCheck(pos.SearchBoard);
    search.HashMove = MovePair{21, 21};

    const std::uint8_t last = GenerateMoves<S>(pos, search, 1, 0);
    ParseCoordinateMove(pos, input.view());
    const Square from = pos.ParsedFrom, to = pos.ParsedTo;

    // The first generated move with these squares (for a promotion, the queen).
    int found = -1;
    if (last != NoMoves)
        for (int i = 0; i <= last && found < 0; ++i)
            if (pos.Moves.from(i, 1) == from && pos.Moves.to(i, 1) == to) found = i;

    MoveText text;
    if (found >= 0) {
        pos.Moves.from(0, 1) = from;
        pos.Moves.to(0, 1) = to;
        pos.Moves.promotion(0, 1) = pos.Moves.promotion(found, 1);
        // A promotion letter typed after the squares chooses the piece; the
        // move is made with that piece so that board and text agree.
        const bool promotes = pos.SearchBoard[from] == T::Pawn && (S == Side::Top ? to > 90 : to < 29);
        if (promotes) {
            PieceCode piece = T::Queen;
            switch (input.at(5)) {
                case 'r': case 'R': piece = T::Rook; break;
                case 'b': case 'B': piece = T::Bishop; break;
                case 'n': case 'N': piece = T::Knight; break;
                default: break;
            }
            pos.Moves.promotion(0, 1) = piece;
        }
        text.assign(MoveToSan(pos, from, to, pos.Moves.promotion(0, 1)).view());
        MakeMove(pos, 0, 1);
        if (KingInCheck<S>(pos.SearchBoard) != 0) {
            found = -1;
        } else {
            const bool givesCheck = KingInCheck<Opposite(S)>(pos.SearchBoard) != 0;
            if (givesCheck) text.append('+');
            text.appendBlanks(S == Side::Top ? 5 : 6);
        }
    }

    if (found < 0) {
        CopyGameToSearch(pos);
        pos.CastleRights[1] = pos.CastleRights[0];
        pos.EpFile[1] = pos.EpFile[0];
        // The whole input line, however long: it may fill a ShortText on its own.
        const std::string refusal = std::string("Illegal move: ").append(input.view());
        out.line(refusal);
        out.log(refusal);
        return;
    }

    const ShortText found_ = ShortText("Found usermove : ").append(text.view());
    out.line(found_.view());
    out.log(found_.view());

    PlayMoveOnGame<S>(from, to);
    if (front.ConsoleMode == 1) {
        ShowBoard();
        LogBoard();
    }
}

// The common tail of every move played in the game, once the move has been
// made at ply 1 of the search board: fifty-move counter, repetition history,
// game board, game record, counters and the end-of-game test.
template <Side S>
void Engine::PlayMoveOnGame(Square from, Square to) {
    using T = SideTraits<S>;
    const bool pawnMove = pos.GameBoard[from] == T::Pawn;
    const bool capture = T::Enemy[pos.GameBoard[to]] == 1;
    if (pawnMove || capture)
        pos.HalfmoveClock = 0;
    else if (pos.HalfmoveClock < HalfmoveClockLimit)
        pos.HalfmoveClock += 1;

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
    std::int16_t& moves = S == Side::Top ? front.EngineMoveCount : front.OpponentMoveCount;
    if (moves < INT16_MAX) moves += 1;

    AnnounceGameEnd<S>(CheckGameEndAfterMove<S>(pos, search));
    pos.SideToMove = pos.SideToMove == 0 ? 1 : 0;
}

void Engine::RecordPosition(std::uint8_t keySide, std::uint8_t castle, std::uint8_t ep, std::uint8_t side) {
    const auto key = ComputeHashKey(pos, hash.HashEntries, keySide, castle, ep);
    HistoryEntry& entry = pos.PositionHistory[pos.HalfmoveClock];
    entry.key = key.key;
    entry.lock = key.lock;
    entry.side = side;
    // Castling rights and en-passant column in real colours, as the key has
    // them, so that a position compares equal across a board turn.
    entry.castle = pos.Flipped == 0 ? castle : static_cast<std::uint8_t>((castle % 10) * 10 + castle / 10);
    entry.ep = (pos.Flipped == 0 || ep >= 8) ? ep : static_cast<std::uint8_t>(7 - ep);
}

void Engine::RecordStartingPosition() {
    // The position on the game board counts as its first occurrence; its side
    // byte is the colour that would have moved into it.
    CopyGameToSearch(pos);
    RecordPosition(pos.topToMove() ? 1 : 0, pos.CastleRights[0], pos.EpFile[0], pos.SideToMove == 0 ? 1 : 0);
}

template <Side Mover>
void Engine::AnnounceGameEnd(const GameEndClaims& claims) {
    if (claims.fiftyMoves) {
        out.line("1/2-1/2 {Tarvolen claims: Draw by 50 move rule}");
        out.log("Game-result: 1/2-1/2 Draw by 50 move rule");
    }
    if (claims.repetition) {
        out.line("1/2-1/2 {Tarvolen claims: Draw by 3x repetition}");
        out.log("Game-result: 1/2-1/2 Draw by 3x repetition");
    }
    if (claims.checkmate) {
        // The mover gave mate; its real colour is Black when the top side is Black.
        const bool moverIsBlack = (Mover == Side::Top) == (pos.Flipped == 0);
        if (moverIsBlack) {
            out.line("0-1 {Tarvolen claims: Black gave checkmate}");
            out.log("Game-result: 0-1 Black gave checkmate");
        } else {
            out.line("1-0 {Tarvolen claims: White gave checkmate}");
            out.log("Game-result: 1-0 White gave checkmate");
        }
    }
    if (claims.stalemate) {
        out.line("1/2-1/2 {Tarvolen claims: Draw by stalemate}");
        out.log("Game-result: 1/2-1/2 Draw by stalemate");
    }
    if (claims.any()) front.ForceMode = 1;
}

template void Engine::PlayMoveOnGame<Side::Top>(Square, Square);
template void Engine::PlayMoveOnGame<Side::Bottom>(Square, Square);

}  // namespace tarvolen
