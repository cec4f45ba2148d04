/*
 * Keeps and updates the strong search's move-ordering memory: killers per ply, counter moves keyed
 * by the previous man and square, side histories, and the follow-up table. Clear wipes all of it.
 * StartTurn ages it between turns. RewardQuiet raises a refuting quiet move and lowers the quiet
 * moves tried before it, both in the side history and in the follow-up rows the Continuation
 * points at.
 */
#include "search/strong/History.h"

#include <algorithm>
#include <cstdlib>
#include <type_traits>

#include "search/strong/Parameters.h"

namespace tarvolen::strong {

History::History() : followUp_(static_cast<std::size_t>(PieceSquares) * PieceSquares, 0) {}

void History::Clear() {
    std::fill(followUp_.begin(), followUp_.end(), 0);
    for (auto& side : history_)
        for (auto& row : side) row.fill(0);
    for (auto& row : counter_) row.fill(NoMove);
    for (auto& pair : killers_) pair.fill(NoMove);
}

void History::StartTurn() {
    // Ply p takes the killers of ply p + 2, since the new root stands two plies further along; the
    // last two plies keep their old killers.
    for (std::size_t p = 1; p + 2 < killers_.size(); ++p) killers_[p] = killers_[p + 2];
    for (auto& side : history_)
        for (auto& row : side)
            for (int& h : row) h /= 2;
    for (std::int16_t& h : followUp_) h = static_cast<std::int16_t>(h / 2);
}

std::int16_t* History::FollowUpRow(PieceCode piece, Square to) {
    if (piece == Empty) return nullptr;
    return followUp_.data() + static_cast<std::size_t>(PieceSquare(piece, to)) * PieceSquares;
}

void History::RewardQuiet(int side, int ply, int depth, MovePair move, const Continuation& c, const Board& board,
                          const std::uint16_t* tried, int triedCount) {
    auto& killers = killers_[static_cast<std::size_t>(ply)];
    // A move already first stays put, so a repeated refutation does not push the other killer out.
    if (!(killers[0] == move)) {
        killers[1] = killers[0];
        killers[0] = move;
    }
    if (c.previousPiece != Empty) counter_[c.previousPiece][c.previousTo] = move;
    auto& history = history_[static_cast<std::size_t>(side)];
    const int bonus = std::min(depth * depth, HistoryBonusLimit);
    // Each count moves toward the limit by a share of the change that
    // shrinks as it nears it, so it never passes it.
    auto step = [](auto& h, int change) {
        // With h at HistoryLimit, a positive change is added and then taken back in full, leaving
        // h unchanged.
        h = static_cast<std::remove_reference_t<decltype(h)>>(h + change - h * std::abs(change) / HistoryLimit);
    };
    auto adjust = [&](MovePair m, int change) {
        step(history[m.from][m.to], change);
        const int man = PieceSquare(board[m.from], m.to);
        if (c.after1 != nullptr) step(c.after1[man], change);
        if (c.after2 != nullptr) step(c.after2[man], change);
    };
    adjust(move, bonus);
    for (int i = 0; i < triedCount; ++i)
        adjust(MovePair{static_cast<std::uint8_t>(tried[i] >> 8), static_cast<std::uint8_t>(tried[i] & 255)}, -bonus);
}

}  // namespace tarvolen::strong
