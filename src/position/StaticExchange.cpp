#include "position/StaticExchange.h"

#include <algorithm>
#include <array>

namespace tarvolen {

namespace {

constexpr const std::array<int, Border + 1>& Values = detail::ExchangeValues;

constexpr std::array<int, 8> KnightJumps{-21, -19, -12, -8, 8, 12, 19, 21};
constexpr std::array<int, 4> Diagonals{-11, -9, 9, 11};
constexpr std::array<int, 4> Straights{-10, -1, 1, 10};

// The first man met walking from s by 'step'.
int FirstMan(const Board& b, int s, int step) {
    int t = s + step;
    while (b[t] == Empty) t += step;
    return t;
}

// The square of the cheapest man of one side that attacks s (0 when there
// is none): pawns, knights, bishops, rooks, queens, the king.
int CheapestAttacker(const Board& b, int s, bool top) {
    const int base = top ? 0 : 10;
    const PieceCode pawn = static_cast<PieceCode>(base + TopPawn);
    const int behind1 = top ? -11 : 11, behind2 = top ? -9 : 9;
    if (b[s + behind1] == pawn) return s + behind1;
    if (b[s + behind2] == pawn) return s + behind2;
    for (int d : KnightJumps)
        if (b[s + d] == base + TopKnight) return s + d;
    std::array<int, 4> diagonal{}, straight{};
    for (int i = 0; i < 4; ++i) {
        diagonal[i] = FirstMan(b, s, Diagonals[i]);
        straight[i] = FirstMan(b, s, Straights[i]);
    }
    for (int t : diagonal)
        if (b[t] == base + TopBishop) return t;
    for (int t : straight)
        if (b[t] == base + TopRook) return t;
    for (int i = 0; i < 4; ++i) {
        if (b[diagonal[i]] == base + TopQueen) return diagonal[i];
        if (b[straight[i]] == base + TopQueen) return straight[i];
    }
    for (int d : Diagonals)
        if (b[s + d] == base + TopKing) return s + d;
    for (int d : Straights)
        if (b[s + d] == base + TopKing) return s + d;
    return 0;
}

}  // namespace

int StaticExchange(const Board& board, int from, int to) {
    Board b = board;
    const PieceCode mover = b[from];
    const bool top = IsTopPiece[mover] != 0;
    int captured = Values[b[to]];
    const int step = to - from;
    const bool diagonalPawnStep = (mover == TopPawn || mover == BottomPawn) &&
                                  (step == 9 || step == 11 || step == -9 || step == -11);
    if (diagonalPawnStep && b[to] == Empty) {
        // En passant: the pawn taken stands beside the from-square.
        captured = Values[TopPawn];
        b[to - (top ? 10 : -10)] = Empty;
    }

    // gain[d]: what the side making capture d (the move itself is capture
    // 0) has won if the exchange stopped right after it.
    std::array<int, 40> gain;  // only entries 0..d are ever read
    int d = 0;
    gain[0] = captured;
    int onSquare = Values[mover];
    b[to] = mover;
    b[from] = Empty;
    bool side = !top;
    for (;;) {
        const int attacker = CheapestAttacker(b, to, side);
        if (attacker == 0) break;
        ++d;
        gain[d] = onSquare - gain[d - 1];
        if (d == static_cast<int>(gain.size()) - 1) break;
        onSquare = Values[b[attacker]];
        b[to] = b[attacker];
        b[attacker] = Empty;
        side = !side;
    }
    // Back from the last capture: each side takes only when that beats
    // stopping.
    for (; d > 0; --d) gain[d - 1] = -std::max(-gain[d - 1], gain[d]);
    return gain[0];
}

}  // namespace tarvolen
