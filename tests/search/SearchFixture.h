// Searches a position to a fixed depth on a fresh engine, driving the slices
// and checkpoints directly so that a test can choose where checkpoints fall.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "position/Notation.h"
#include "search/classic/Search.h"
#include "support/EngineFixture.h"
#include "support/MirrorFen.h"

namespace tarvolen::testing {

struct SearchOutcome {
    std::string move;  // coordinate text of the best root move
    std::int16_t score = 0;
    std::uint64_t nodes = 0;
    std::uint64_t quiescenceNodes = 0;
    std::uint8_t maxPly = 0;
    bool operator==(const SearchOutcome&) const = default;
};

// interval() gives the number of node returns allowed before each checkpoint
// (0: a checkpoint after every return); the strong search runs a whole
// iteration per slice whatever it says.
// 'prepare', when given, may change the engine before the position is set.
inline SearchOutcome SearchToDepth(const std::string& fen, int depth, const std::function<int()>& interval,
                                   SearchKind search = SearchKind::Classic,
                                   const std::function<void(XboardFrontEnd&)>& prepare = {}) {
    TestEngine t;
    XboardFrontEnd& e = t.started();
    e.settings.Search = search;
    if (prepare) prepare(e);
    t.command("xboard");
    t.command("setboard " + fen);
    t.command("sd " + std::to_string(depth));
    t.command("go");  // the engine plays the side to move
    e.core.book.moveChosen = false;
    e.driver.StartTurnClock();
    SearchOutcome out;
    if (!e.driver.PrepareRoot()) return out;
    // The clock stands still, so only the depth ends the turn.
    do {
        e.settings.SpeedLimit = static_cast<std::int16_t>(interval());
        e.driver.RunSlice();
    } while (!e.driver.Checkpoint(false, e.time, e.game.EngineMoveCount()));
    const LineMove best = e.driver.BestMove();
    out.move = MoveToText(e.game.position(), best.from, best.to).str();
    out.score = e.driver.Summary().score;
    out.nodes = e.driver.Summary().nodes;
    out.quiescenceNodes = e.driver.Summary().quiescenceNodes;
    out.maxPly = e.driver.Summary().maxPly;
    return out;
}

// Positions of every kind: openings, castling both ways, en passant (one
// that checks through the square of the pawn taken), promotions (ones that
// check), endings.
inline const char* const VariedFens[] = {
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
    "r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3",
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "r1bq1rk1/pp2nppp/2n1p3/3pP3/1b1P4/2NB1N2/PP3PPP/R1BQK2R w KQ - 0 1",
    "1k1r4/pp1b1R2/3q2pp/4p3/2B5/4Q3/PPP2B2/2K5 b - - 0 1",
    "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
    "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1",
    "6k1/6p1/6Pp/ppp5/3pn2P/1P3K2/1PP2P2/3N4 b - - 0 1",
    "4k3/1P6/8/8/8/8/6p1/4K3 w - - 0 1",
    "r2qk2r/ppp2ppp/2n5/3pP3/1b1Pn1b1/2N2N2/PP2BPPP/R1BQK2R b KQkq - 0 1",
    "rnbqkbnr/ppp2ppp/8/1B1pp3/4P3/8/PPPP1PPP/RNBQK1NR b KQkq - 1 3",
    "8/4k3/8/2pP4/8/B7/8/4K3 w - c6 0 1",
    "3r4/2P1k3/8/8/8/8/5p2/R3K2R w KQ - 0 1",
    "rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 2",
    "8/2P2k2/8/8/8/8/5p2/4K3 w - - 0 1",
};

// Mates both searches must find: in n moves, with the first move when only
// one mates that fast.
struct MateCase {
    const char* fen;
    int movesToMate;
    const char* firstMove;  // nullptr when several moves mate as fast
};
inline const MateCase MateCases[] = {
    {"6k1/5ppp/8/8/8/8/8/R5K1 w - - 0 1", 1, "a1a8"},
    {"k7/8/2K5/8/8/8/8/7R w - - 0 1", 2, nullptr},
    {"r2qkb1r/pp2nppp/3p4/2pNN1B1/2BnP3/3P4/PPP2PPP/R2bK2R w KQkq - 1 1", 2, "d5f6"},
    {"6k1/pp4p1/2p5/2bp4/8/P5Pb/1P3rrP/2BRRN1K b - - 0 1", 2, "g2g1"},
    {"r1b1kb1r/pppp1ppp/5q2/4n3/3KP3/2N3PN/PPP4P/R1BQ1B1R b kq - 0 1", 3, "f8c5"},
};

// Taking en passant empties two squares: here the one left by the
// capturing pawn opens a row, or the one of the pawn taken opens a
// diagonal, onto the capturer's own king.  The move as written, and as it
// reads in the mirrored position.
struct ExposingCase {
    const char* fen;
    const char* illegal;
    const char* illegalMirrored;
};
inline const ExposingCase EnPassantExposingCases[] = {
    {"8/8/8/KPp4r/8/8/8/7k w - c6 0 1", "b5c6", "b4c3"},
    {"7k/4b3/8/1Pp5/8/K7/8/8 w - c6 0 1", "b5c6", "b4c3"},
};

// The black king can only shuffle h8-h7-h8 while White's rook shuffles
// g1-g2-g1.  After two rounds the position after ...Kh7 has stood twice
// with White to move, so Black's only move repeats it a third time.  Plays
// the two rounds, then the engine's turn at 'depth'; gives the score and
// what the turn printed.  'prepare', when given, may change the engine
// first.
struct RepetitionTurn {
    std::int16_t score = 0;
    std::vector<std::string> output;
};
inline RepetitionTurn SearchThirdRepetition(SearchKind search, int depth,
                                            const std::function<void(XboardFrontEnd&)>& prepare = {}) {
    TestEngine t;
    XboardFrontEnd& e = t.started();
    e.settings.Search = search;
    if (prepare) prepare(e);
    t.command("xboard");
    t.command("setboard 5B1k/5K2/8/8/8/8/8/6R1 b - - 0 1");
    const char* moves[] = {"h8h7", "g1g2", "h7h8", "g2g1", "h8h7", "g1g2", "h7h8", "g2g1"};
    for (const char* m : moves) {
        e.front.InputLine.assign(m);
        e.TryUserMove(e.game.position().topToMove() ? Mover::Engine : Mover::Opponent);
    }
    t.command("sd " + std::to_string(depth));
    t.command("go");
    t.console.output.clear();
    do {
        e.EngineStage();
    } while (e.driver.TurnInProgress());
    return RepetitionTurn{e.driver.Summary().score, t.console.output};
}

}  // namespace tarvolen::testing
