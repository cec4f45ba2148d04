// The thinking output: one line each time the root result changes, with the
// expected line read back from the hash table, and the statistics at the end
// of a turn.
#include "frontend/ThinkingOutput.h"

#include <cstdlib>

#include "frontend/XboardFrontEnd.h"
#include "hash/HashTable.h"
#include "position/Attacks.h"
#include "position/MakeMove.h"
#include "position/Notation.h"
#include "position/ScratchLine.h"
#include "search/Scores.h"
#include "search/SearchReport.h"

namespace tarvolen {

MoveText FormatScore(std::int16_t score) {
    MoveText text;
    if (score < 0) text.append('-');
    const int magnitude = std::abs(static_cast<int>(score));
    text.appendNumber(magnitude / 100).append('.');
    const int cents = magnitude % 100;
    if (cents > 9)
        text.appendNumber(cents);
    else
        text.append('0').appendNumber(cents);
    return text;
}

namespace {
// No move is added to a line that has grown past this many characters.
constexpr std::size_t ThinkingLineRoom = 230;

void PadTo(ShortText& s, std::size_t start, std::size_t width) {
    const std::size_t used = s.size() - start;
    if (used < width) s.appendBlanks(width - used);
}
}  // namespace

void XboardFrontEnd::PrintThinkingHeader() {
    out.line(ThinkingHeader);
    out.line("------------------------------------------------------------");
    out.log(ThinkingHeader);
    out.log("------------------------------------------------------------");
}

void XboardFrontEnd::ReportIteration(const IterationRecord& r) {
    if (core.book.moveChosen) return;
    Position& pos = game.position();

    ShortText line;
    line.appendNumber(r.depth).appendBlanks(r.depth < 10 ? 3 : 2);
    std::size_t start = line.size();
    line.appendNumber(r.score == -1 ? 0 : r.score);
    PadTo(line, start, 7);
    start = line.size();
    line.appendNumber(r.elapsed);
    PadTo(line, start, 9);
    start = line.size();
    line.appendNumber(static_cast<std::int64_t>(r.nodes));
    PadTo(line, start, 11);

    // The moves are named by replaying them on the scratch ply; the search
    // board is put back when the replay ends.
    ScratchLine replay(pos);
    line.append(MoveToSan(pos, r.best.from, r.best.to, r.best.promotion).view());
    replay.Play(r.best.from, r.best.to, r.best.promotion);
    if (BottomKingInCheck(pos.SearchBoard) == 1) line.append('+');

    if (r.failedHigh) line.append(" < + >");
    if (r.failedLow) line.append(" < - >");
    const int score = r.score;
    if (!r.failedHigh && !r.failedLow && IsMateScore(score)) line.append(" <M").appendNumber(std::abs(MateInMoves(score))).append('>');

    // The expected line, as long as the text has room.
    for (int k = 0; k < r.lineLength; ++k) {
        const LineMove& m = r.line[static_cast<std::size_t>(k)];
        line.append(' ').append(MoveToSan(pos, m.from, m.to, m.promotion).view());
        if (k == 0) front.HintMove.assign(MoveToText(pos, m.from, m.to).view());
        replay.Play(m.from, m.to, m.promotion);
        if (BottomKingInCheck(pos.SearchBoard) == 1 || TopKingInCheck(pos.SearchBoard) == 1) line.append('+');
        if (line.size() > ThinkingLineRoom) break;
    }

    out.line(line.view());
    out.log(line.view());
    thinking.KibitzLine.clear();
    if (line.size() > ThinkingMovesColumn) thinking.KibitzLine.assign(line.view().substr(ThinkingMovesColumn));
    thinking.LastPrintedDepth = r.depth;
}

void XboardFrontEnd::PrintSearchStatistics() {
    const TurnSummary search = driver.Summary();
    const LineMove best = driver.BestMove();
    // The coordinate text needs only the squares and the orientation.
    out.log(ShortText("My move: ").append(MoveToText(game.position(), best.from, best.to).view()).view());
    if (core.book.moveChosen) return;
    const std::int64_t nodes = static_cast<std::int64_t>(search.nodes);
    const std::int64_t elapsed = driver.Elapsed();
    const std::int64_t nps = elapsed > 100 ? (nodes / elapsed) * 100 : nodes;
    ShortText line = ShortText("Total nodes:").appendNumber(nodes).append(" n/sec:").appendNumber(nps);
    std::int64_t q = 0;
    if (nodes > 100) {
        q = static_cast<std::int64_t>(search.quiescenceNodes) / (nodes / 100);
        line.append("  (q-nodes:").appendNumber(q).append("% max depth:").appendNumber(search.maxPly).append(')');
    }
    out.line(line.view());
    out.log(ShortText("Total nodes: ").appendNumber(nodes).view());
    out.log(ShortText("n/sec: ").appendNumber(nps).view());
    thinking.NpsText.assign(ToDecimal(nps).view());
    if (nodes > 100) {
        out.log(ShortText("q-nodes: ").appendNumber(q).append('%').view());
        thinking.QuiescencePercentText.assign(ToDecimal(q).view());
    }
    out.log(ShortText("Max depth: ").appendNumber(search.maxPly).view());
}

}  // namespace tarvolen
