// The end of an engine turn: resignation, the announcement of the move, the
// kibitz lines, and the move played on the game position.
#include "frontend/XboardFrontEnd.h"
#include "position/MakeMove.h"
#include "position/Notation.h"
#include "search/SearchReport.h"
#include "frontend/ThinkingOutput.h"
#include "position/Game.h"

namespace tarvolen {

// Resigns only when ResignThreshold is above 0, the score is below minus that threshold times 100
// (a threshold of 5 needs a score under -500), the last completed iteration is deeper than 6, and
// Elapsed() is at least 100.
bool XboardFrontEnd::ShouldResign() const {
    const TurnSummary search = driver.Summary();
    // The last completed iteration: IterationDepth has already moved on to
    // the next one (a book move leaves it at 2).
    const int lastIteration = search.iterationDepth - 1;
    return settings.ResignThreshold > 0 && search.score < -(settings.ResignThreshold * 100) && lastIteration > 6 &&
           driver.Elapsed() >= 100;
}

void XboardFrontEnd::PlayEngineMove() {
    Position& pos = game.position();
    const TurnSummary search = driver.Summary();
    const int best = driver.BestRootSlot();
    const LineMove move = driver.BestMove();
    const Square from = move.from, to = move.to;
    const std::uint8_t promotion = move.promotion;

    // The result text is chosen by pos.Flipped. Force mode then stops the move from being
    // announced below, but the move is still played on the game position.
    if (ShouldResign()) {
        if (pos.Flipped == 0) {
            out.line("1-0 {Tarvolen claims: Black resigns}");
            out.log("Game-result: 1-0 Tarvolen resigns");
        } else {
            out.line("0-1 {Tarvolen claims: White resigns}");
            out.log("Game-result: 0-1 Tarvolen resigns");
        }
        front.ForceMode = true;
    }

    if (!front.ForceMode) {
        ShortText announcement = ShortText("move ").append(MoveToText(pos, from, to).view());
        // A top-side pawn reaching square 91 or above gets a promotion letter. Codes 2/12 give
        // 'n', 3/13 'b', 4/14 'r', and any other code 'q'; for example, promotion 13 gives "b".
        if (pos.GameBoard[from] == TopPawn && to >= 91) {
            char letter = 'q';
            if (promotion == 2 || promotion == 12) letter = 'n';
            if (promotion == 3 || promotion == 13) letter = 'b';
            if (promotion == 4 || promotion == 14) letter = 'r';
            announcement.append(letter);
        }
        out.line(announcement.view());
    }

    if (settings.Kibitz != KibitzMode::Off) {
        if (core.book.moveChosen) {
            out.line("tellics kibitz Found in openingbook.");
        } else {
            // A score of exactly -1 is printed as 0.
            out.line(ShortText("tellics kibitz ply:")
                         .appendNumber(thinking.LastPrintedDepth)
                         .append("(mx:")
                         .appendNumber(search.maxPly)
                         .append(") scr:")
                         .append(FormatScore(search.score == -1 ? 0 : search.score).view())
                         .append(" nodes:")
                         .appendNumber(static_cast<std::int64_t>(search.nodes))
                         .append(" q:")
                         .append(thinking.QuiescencePercentText.view())
                         .append("% nps:")
                         .append(thinking.NpsText.view())
                         .view());
            if (settings.Kibitz == KibitzMode::SummaryAndLine)
                out.line(ShortText("tellics kibitz pv: ").append(thinking.KibitzLine.view()).view());
        }
    }

    // The search board is reloaded from the game. Index 1 of the castling rights and en-passant
    // file is then seeded from index 0, so that MakeMove with 1 starts from the game's own state.
    CopyGameToSearch(pos);
    pos.CastleRights[1] = pos.CastleRights[0];
    pos.EpFile[1] = pos.EpFile[0];
    MakeMove(pos, static_cast<std::uint8_t>(best), 1);
    const GameEndClaims claims = game.PlayMadeMove<Side::Top>(from, to);
    // This runs after the move is on the game, so the book record covers the new half-move count
    // for a later takeback.
    core.NoteBookState();
    AnnounceGameEnd<Side::Top>(claims);
    if (front.ConsoleMode) {
        ShowBoard();
        LogBoard();
    }
    // The received clock is cleared after each engine move, as SetBoard and TakeBack also do.
    time.ClockReceived = false;
    // The driver is told whether this move came from the book.
    core.EndTurn();
    ponderTried_ = false;
}

}  // namespace tarvolen
