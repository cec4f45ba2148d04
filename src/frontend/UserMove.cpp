// Moves typed on standard input: checked against the generated moves of the
// mover's colour, refused when illegal, otherwise played on the game with all
// the bookkeeping of a game move, followed by the end-of-game test.
#include <string>

#include "frontend/XboardFrontEnd.h"
#include "position/Attacks.h"
#include "position/MakeMove.h"
#include "position/Notation.h"
#include "position/Orientation.h"

namespace tarvolen {

void XboardFrontEnd::TryUserMove(Mover mover) {
    if (mover == Mover::Engine)
        TryUserMoveFor<Side::Top>();
    else
        TryUserMoveFor<Side::Bottom>();
}

template <Side S>
void XboardFrontEnd::TryUserMoveFor() {
    using T = SideTraits<S>;
    const ShortText& input = front.InputLine;
    Position& pos = game.position();

    const MovePair typed = ParseCoordinateMove(pos, input.view());
    const Square from = typed.from, to = typed.to;
    // The first generated move with these squares (for a promotion, the
    // queen), when it does not leave the mover's king attacked.
    const int found = game.FindLegalMove<S>(from, to, 1);
    if (found < 0) {
        // The whole input line, however long: it may fill a ShortText on its own.
        const std::string refusal = std::string("Illegal move: ").append(input.view());
        out.line(refusal);
        out.log(refusal);
        return;
    }

    // A promotion letter typed after the squares chooses the piece, and the
    // text names the piece actually played.  The search board holds the game
    // position here; after the move it holds the position after it.
    PieceCode promotion = pos.Moves.promotion(found, 1);
    if (pos.SearchBoard[from] == T::Pawn && T::OnPromotionRow(to)) promotion = PromotionPiece<S>(input.at(5));
    MoveText text;
    text.assign(MoveToSan(pos, from, to, promotion).view());
    const GameEndClaims claims = game.PlayMove<S>(from, to, promotion);
    core.NoteBookState();
    if (KingInCheck<Opposite(S)>(pos.SearchBoard) != 0) text.append('+');
    text.appendBlanks(S == Side::Top ? 5 : 6);

    const ShortText announcement = ShortText("Found usermove : ").append(text.view());
    out.line(announcement.view());
    out.log(announcement.view());

    AnnounceGameEnd<S>(claims);
    if (front.ConsoleMode) {
        ShowBoard();
        LogBoard();
    }
}

template <Side Mover>
void XboardFrontEnd::AnnounceGameEnd(const GameEndClaims& claims) {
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
        const bool moverIsBlack = (Mover == Side::Top) == (game.position().Flipped == 0);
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
    if (claims.any()) front.ForceMode = true;
}

template void XboardFrontEnd::AnnounceGameEnd<Side::Top>(const GameEndClaims&);
template void XboardFrontEnd::AnnounceGameEnd<Side::Bottom>(const GameEndClaims&);

}  // namespace tarvolen
