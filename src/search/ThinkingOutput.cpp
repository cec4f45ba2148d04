// The thinking output: one line each time the root result changes, with the
// expected line read back from the hash table, and the statistics at the end
// of a turn.
#include "search/ThinkingOutput.h"

#include <cstdlib>

#include "frontend/Engine.h"
#include "position/Keys.h"
#include "position/Attacks.h"
#include "position/MakeMove.h"
#include "position/Notation.h"
#include "search/Search.h"

namespace tarvolen {

// Writes the score in hundredths as pawns with two decimals: -105 gives magnitude 105, so "-",
// then 105 / 100 = 1, ".", and cents 5 padded to "05", reading "-1.05"; 250 reads "2.50".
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
// Pads only the part written since start to the given width; a field already at or past the width
// is left as it is, not cut.
void PadTo(ShortText& s, std::size_t start, std::size_t width) {
    const std::size_t used = s.size() - start;
    if (used < width) s.appendBlanks(width - used);
}
}  // namespace

void Engine::PrintThinkingHeader() {
    out.line(ThinkingHeader);
    out.line("------------------------------------------------------------");
    out.log(ThinkingHeader);
    out.log("------------------------------------------------------------");
}

void Engine::PrintThinkingLine() {
    MeasureElapsed();
    // After a book move no thinking line is printed.
    if (front.BookMoveChosen == 1) return;
    SearchState& s = search;

    // The line is replayed on scratch plies; the search's board and ply are
    // put back afterwards.
    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            pos.LineBoard[SquareAt(row, column)] = pos.SearchBoard[SquareAt(row, column)];
    // Ply 58 is the scratch ply for replaying the line; the saved ply and the board copy above are
    // put back at the end.
    const std::uint8_t savedPly = pos.CurrentPly;
    CopyGameToSearch(pos);
    pos.CastleRights[58] = pos.CastleRights[0];
    pos.EpFile[58] = pos.EpFile[0];

    ShortText line;
    // Three blanks after a one-digit depth and two after a two-digit one, so the later columns
    // start at the same place while the depth stays below 100.
    line.appendNumber(s.IterationDepth).appendBlanks(s.IterationDepth < 10 ? 3 : 2);
    std::size_t start = line.size();
    line.appendNumber(s.Score == -1 ? 0 : s.Score);
    // Score, elapsed time and node count fill columns 7, 9 and 11 wide.
    PadTo(line, start, 7);
    start = line.size();
    line.appendNumber(front.Elapsed);
    PadTo(line, start, 9);
    start = line.size();
    line.appendNumber(static_cast<std::int64_t>(s.NodeCount));
    PadTo(line, start, 11);

    const int best = s.BestRootIndex;
    const std::uint8_t bestFrom = pos.Moves.from(best, 1), bestTo = pos.Moves.to(best, 1);
    // The SAN text is made before the move is played on the scratch ply.
    line.append(MoveToSan(pos, bestFrom, bestTo, pos.Moves.promotion(best, 1)).view());
    pos.Moves.from(0, 58) = bestFrom;
    pos.Moves.to(0, 58) = bestTo;
    pos.Moves.promotion(0, 58) = pos.Moves.promotion(best, 1);
    MakeMove(pos, 0, 58);
    if (BottomKingInCheck(pos.SearchBoard) == 1) line.append('+');
    // After each move the rights and en-passant file left at ply 59 are copied back to ply 58, so
    // every move of the line is made again from ply 58.
    pos.CastleRights[58] = pos.CastleRights[59];
    pos.EpFile[58] = pos.EpFile[59];

    bool boundMark = false;
    // Both marks are tested separately, so a score on both window edges gets both.
    if (s.Score >= s.WindowHigh) {
        line.append(" < + >");
        boundMark = true;
    }
    if (s.Score <= s.WindowLow) {
        line.append(" < - >");
        boundMark = true;
    }
    // k starts at 2 and the loop stops once k reaches limit, so by default at most IterationDepth
    // + 12 replies follow the best move.
    int limit = s.IterationDepth + 14;
    if (!boundMark && ((s.Score > -32000 && s.Score < -31000) || (s.Score > 31000 && s.Score < 32000))) {
        // A score of 31995 gives n = (32000 - 31995) / 2 = 2, "<M2>" and limit 4, so the line
        // shows plies 2 and 3; -31996 gives n = 2 and limit 5.
        const int n = s.Score < 0 ? (s.Score + 32000) / 2 : (32000 - s.Score) / 2;
        line.append(" <M").appendNumber(n).append('>');
        limit = s.Score < 0 ? 2 * n + 1 : 2 * n;
    }

    // The expected line: follow the stored best moves from the root.
    std::array<std::uint32_t, PlyCount> lineKeys{};
    std::array<std::uint16_t, PlyCount> lineLocks{};
    const std::int32_t n = hash.HashEntries;
    // Odd k are the top side's moves and even k the bottom side's; k = 2 is the reply to the best
    // root move.
    for (int k = 2;; ++k) {
        const bool topMoves = k % 2 == 1;
        const HashKey key = ComputeHashKey(pos, n, topMoves ? 1 : 0, pos.CastleRights[58], pos.EpFile[58]);
        std::int32_t slot = static_cast<std::int32_t>(key.key);
        // With no lock match in the first slot the second is tried: for n = 1000 and key 537, 1000
        // - 537 % 250 = 963.
        if (hash.HashLockTable[slot] != key.lock) slot = n - static_cast<std::int32_t>(key.key % (n / 4));
        pos.CurrentPly = 58;
        if (!(hash.HashLockTable[slot] == key.lock && k < limit)) break;
        const std::uint8_t from = hash.HashFrom[slot], to = hash.HashTo[slot];
        const bool valid = topMoves ? IsValidTopMove(pos, from, to) : IsValidBottomMove(pos, from, to);
        // A stored move that is not valid here ends the line.
        if (!valid) break;
        lineKeys[k] = key.key;
        lineLocks[k] = key.lock;
        // Stop before a move that would repeat a position for the third time
        // or run into the fifty-move limit.
        const std::uint8_t moverColour = topMoves ? (pos.Flipped == 0 ? 0 : 1) : (pos.Flipped == 0 ? 1 : 0);
        int repeats = 0;
        // Counts earlier game positions among the first HalfmoveClock history entries with the
        // same key, lock and side to move.
        for (int h = 0; h < pos.HalfmoveClock; ++h) {
            const HistoryEntry& e = pos.PositionHistory[h];
            if (e.key == key.key && e.lock == key.lock && e.side == moverColour) ++repeats;
        }
        // Only earlier line plies of the same parity share the side to move.
        for (int j = 2; j < k; ++j)
            if (j % 2 == k % 2 && lineKeys[j] == key.key && lineLocks[j] == key.lock) ++repeats;
        // Past the hundred-ply limit a position whose pawn and men signature equals the root's
        // forces repeats to 10, ending the line.
        if (pos.HalfmoveClock + k > 100) {
            const PositionSignature sig = ComputeSignature(pos);
            if (sig.pawns == s.RootSignaturePawns && sig.men == s.RootSignatureMen) repeats = 10;
        }
        if (repeats > 1) break;

        // The expected line always promotes to a queen.
        const std::uint8_t queen = topMoves ? TopQueen : BottomQueen;
        line.append(' ').append(MoveToSan(pos, from, to, queen).view());
        // The first reply becomes the hint move.
        if (k == 2) front.HintMove.assign(MoveToText(pos, from, to).view());
        pos.Moves.from(0, 58) = from;
        pos.Moves.to(0, 58) = to;
        pos.Moves.promotion(0, 58) = queen;
        MakeMove(pos, 0, 58);
        if (BottomKingInCheck(pos.SearchBoard) == 1 || TopKingInCheck(pos.SearchBoard) == 1) line.append('+');
        pos.CastleRights[58] = pos.CastleRights[59];
        pos.EpFile[58] = pos.EpFile[59];
        // A bounded score's line stops at the iteration depth; any line stops past 230 characters.
        if ((boundMark && k + 1 > s.IterationDepth) || line.size() > 230 || k + 1 > s.IterationDepth + 14) break;
    }

    out.line(line.view());
    out.log(line.view());
    thinking.KibitzLine.clear();
    // With depth below 100 and each field within its width, depth and blanks take 4 characters and
    // the columns 7 + 9 + 11, so the moves start at 31.
    if (line.size() > 31) thinking.KibitzLine.assign(line.view().substr(31));
    thinking.LastPrintedDepth = s.IterationDepth;

    for (int row = 0; row < 8; ++row)
        for (int column = 0; column < 8; ++column)
            pos.SearchBoard[SquareAt(row, column)] = pos.LineBoard[SquareAt(row, column)];
    pos.CurrentPly = savedPly;
}

void Engine::PrintSearchStatistics() {
    const int best = search.BestRootIndex;
    // The coordinate text needs only the squares and the orientation.
    out.log(ShortText("My move: ").append(MoveToText(pos, pos.Moves.from(best, 1), pos.Moves.to(best, 1)).view()).view());
    if (front.BookMoveChosen == 1) return;
    const std::int64_t nodes = static_cast<std::int64_t>(search.NodeCount);
    // Dividing first truncates: 500000 nodes with Elapsed 250 gives 2000 * 100 = 200000.
    const std::int64_t nps = front.Elapsed > 100 ? (nodes / front.Elapsed) * 100 : nodes;
    ShortText line = ShortText("Total nodes:").appendNumber(nodes).append(" n/sec:").appendNumber(nps);
    std::int64_t q = 0;
    if (nodes > 100) {
        // Guarded by nodes > 100, so the divisor is at least 1: 30000 of 100000 nodes gives 30000
        // / 1000 = 30 percent.
        q = static_cast<std::int64_t>(search.QuiescenceCount) / (nodes / 100);
        line.append("  (q-nodes:").appendNumber(q).append("% max depth:").appendNumber(search.MaxPlyReached).append(')');
    }
    out.line(line.view());
    // The screen gets one combined line, the log separate lines.
    out.log(ShortText("Total nodes: ").appendNumber(nodes).view());
    out.log(ShortText("n/sec: ").appendNumber(nps).view());
    thinking.NpsText.assign(ToDecimal(nps).view());
    if (nodes > 100) {
        out.log(ShortText("q-nodes: ").appendNumber(q).append('%').view());
        thinking.QuiescencePercentText.assign(ToDecimal(q).view());
    }
    out.log(ShortText("Max depth: ").appendNumber(search.MaxPlyReached).view());
}

}  // namespace tarvolen
