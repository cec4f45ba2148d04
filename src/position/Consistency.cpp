/*
 * Checks the position model's boards and per-ply state and returns text describing the first fault
 * found, or empty text when all is consistent. Each public check chains smaller checks in a fixed
 * order, running the next only while the text is still empty. So the ply's range is tested before
 * any per-ply array is indexed, and the board is tested before king squares or check flags are
 * read from it.
 */
#include "position/Consistency.h"

#include <cstdio>
#include <cstdlib>

#include "position/Attacks.h"

namespace tarvolen {

namespace {

// A cell is a playing square when it lies in 21..98 and its units digit is 1..8; for example, 28
// is one, while 29 and 30 are frame.
bool IsPlayingSquare(int cell) {
    const int column = cell % 10;
    return cell >= 21 && cell <= 98 && column >= 1 && column <= 8;
}

std::string Number(int n) { return std::to_string(n); }

// Frame, piece codes, at most 16 men and at most one king per side; with
// 'kingsRequired' exactly one king per side.  One pass over the cells.
std::string BoardFault(const Board& board, const char* name, bool kingsRequired) {
    // The counts are only tallied during the pass. A frame or code fault returns at once, and the
    // limits are tested after the loop.
    int topMen = 0, bottomMen = 0, topKings = 0, bottomKings = 0;
    for (int cell = 0; cell < BoardCells; ++cell) {
        const PieceCode code = board[cell];
        if (!IsPlayingSquare(cell)) {
            if (code != Border)
                return std::string(name) + " frame cell " + Number(cell) + " holds " + Number(code) + ", not Border";
        } else if (code >= TopPawn && code <= TopKing) {
            ++topMen;
            topKings += code == TopKing ? 1 : 0;
        } else if (code >= BottomPawn && code <= BottomKing) {
            ++bottomMen;
            bottomKings += code == BottomKing ? 1 : 0;
        } else if (code != Empty) {
            return std::string(name) + " square " + Number(cell) + " holds invalid code " + Number(code);
        }
    }
    if (topMen > 16) return std::string(name) + " has " + Number(topMen) + " top men";
    if (bottomMen > 16) return std::string(name) + " has " + Number(bottomMen) + " bottom men";
    // With kings optional, the lower bound of 0 lets kingless boards pass, but a second king of
    // either side is still a fault.
    const int least = kingsRequired ? 1 : 0;
    if (topKings < least || topKings > 1) return std::string(name) + " has " + Number(topKings) + " top kings";
    if (bottomKings < least || bottomKings > 1)
        return std::string(name) + " has " + Number(bottomKings) + " bottom kings";
    return {};
}

std::string PlyStateFault(const Position& pos, int ply) {
    if (ply < 0 || ply >= PlyCount) return "ply " + Number(ply) + " is outside 0.." + Number(PlyCount - 1);
    const int rights = pos.CastleRights[ply];
    // CastleRights holds two decimal digits, so 32 passes and 41 fails on its tens digit.
    if (rights / 10 > 3 || rights % 10 > 3)
        return "CastleRights[" + Number(ply) + "] is " + Number(rights) + ", a digit above 3";
    const int ep = pos.EpFile[ply];
    if (ep > 7 && ep != 10) return "EpFile[" + Number(ply) + "] is " + Number(ep) + ", not 0..7 or 10";
    return {};
}

std::string KingSquareFault(const Position& pos, int ply, PieceCode king) {
    const bool top = king == TopKing;
    const int s = top ? pos.TopKingSquare[ply] : pos.BottomKingSquare[ply];
    // The playing-square test comes first, so the short-circuit keeps an out-of-range value from
    // being used to index SearchBoard.
    if (IsPlayingSquare(s) && pos.SearchBoard[s] == king) return {};
    return std::string(top ? "TopKingSquare[" : "BottomKingSquare[") + Number(ply) + "] is " + Number(s) +
           ", not the " + (top ? "top" : "bottom") + " king's square";
}

// The flag must equal the 0 or 1 from KingInCheck exactly, so an attacker count such as 2 is
// reported even though the king is attacked.
std::string InCheckFault(std::uint8_t flag, std::uint8_t attacked, const char* name) {
    if (flag == attacked) return {};
    return std::string(name) + "[0] is " + Number(flag) + " but the king is " + (attacked != 0 ? "" : "not ") +
           "attacked";
}

}  // namespace

std::string SearchBoardFault(const Position& pos, int ply) {
    std::string fault = PlyStateFault(pos, ply);
    if (fault.empty()) fault = BoardFault(pos.SearchBoard, "SearchBoard", false);
    return fault;
}

std::string SearchPositionFault(const Position& pos, int ply) {
    std::string fault = PlyStateFault(pos, ply);
    if (fault.empty()) fault = BoardFault(pos.SearchBoard, "SearchBoard", true);
    if (fault.empty()) fault = KingSquareFault(pos, ply, TopKing);
    if (fault.empty()) fault = KingSquareFault(pos, ply, BottomKing);
    return fault;
}

std::string GamePositionFault(const Position& pos) {
    std::string fault = PlyStateFault(pos, 0);
    if (fault.empty()) fault = BoardFault(pos.GameBoard, "GameBoard", true);
    // KingInCheck reports 1 for a side with no king, but BoardFault, with kings required, has
    // already ruled that case out.
    if (fault.empty()) fault = InCheckFault(pos.TopInCheck[0], TopKingInCheck(pos.GameBoard), "TopInCheck");
    if (fault.empty()) fault = InCheckFault(pos.BottomInCheck[0], BottomKingInCheck(pos.GameBoard), "BottomInCheck");
    return fault;
}

namespace detail {
void PositionAssertionFailed(const std::string& fault, int ply, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: inconsistent position at ply %d: %s\n", file, line, ply, fault.c_str());
    // Flushing before abort keeps the message from being lost with the process.
    std::fflush(stderr);
    std::abort();
}
}  // namespace detail

}  // namespace tarvolen
