// Move-path counts against published perft numbers: generator, make/unmake
// and the attack test together.  Every position is counted in four forms: as
// given and colour-mirrored, each with the board as set up and turned.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "position/Perft.h"
#include "position/PositionFixture.h"

namespace tarvolen {
namespace {

using testing::FromFen;
using testing::MirrorFen;
using testing::QuietSearchState;
using testing::Turn;

// counts[d − 1] is the number of move paths of length d from the position.
struct PerftCase {
    const char* name;
    const char* fen;
    std::vector<std::uint64_t> counts;  // depths 1, 2, ...
};

const PerftCase PerftCases[] = {
    {"Start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", {20, 400, 8902, 197281}},
    {"Kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1", {48, 2039, 97862, 4085603}},
    {"EnPassantPins", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8 w - - 0 1", {14, 191, 2812, 43238, 674624}},
    {"Promotions", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1", {6, 264, 9467, 422333}},
    {"Position5", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R w KQ - 1 8", {44, 1486, 62379, 2103487}},
};

class PerftTest : public ::testing::TestWithParam<PerftCase> {};

// Turning keeps the real position, so the published counts must hold unchanged. After each depth
// SearchBoard must equal the board before the count; any make without a matching unmake would show
// as a difference.
void ExpectCounts(const std::string& fen, bool turned, const std::vector<std::uint64_t>& counts) {
    auto pos = FromFen(fen);
    if (turned) Turn(*pos);
    const Board before = pos->SearchBoard;
    for (std::size_t depth = 1; depth <= counts.size(); ++depth) {
        // topToMove() picks the mover as a board side, because after turning or mirroring White
        // may be either the top or the bottom side.
        EXPECT_EQ(Perft(*pos, pos->topToMove(), static_cast<int>(depth)), counts[depth - 1])
            << fen << (turned ? " turned" : "") << " depth " << depth;
        EXPECT_EQ(pos->SearchBoard, before) << "the count must leave the board as it found it";
    }
}

TEST_P(PerftTest, CountsAsSetUp) { ExpectCounts(GetParam().fen, false, GetParam().counts); }
TEST_P(PerftTest, CountsTurned) { ExpectCounts(GetParam().fen, true, GetParam().counts); }
// MirrorFen swaps colours and ranks and gives the move to the other side, so the mirrored position
// has the same counts as the original.
TEST_P(PerftTest, CountsColourMirrored) { ExpectCounts(MirrorFen(GetParam().fen), false, GetParam().counts); }
TEST_P(PerftTest, CountsColourMirroredTurned) { ExpectCounts(MirrorFen(GetParam().fen), true, GetParam().counts); }

INSTANTIATE_TEST_SUITE_P(Published, PerftTest, ::testing::ValuesIn(PerftCases),
                         [](const ::testing::TestParamInfo<PerftCase>& info) { return std::string(info.param.name); });

// The cases check the side to move, swapped castling letters (Kq becomes Qk), the en-passant rank
// (d6 becomes d3) and the move counters carried over. Input without counters stays without them.
TEST(PerftMirror, MirrorFenExchangesColoursRanksRightsAndTheEnPassantSquare) {
    struct Case {
        const char* fen;
        const char* mirrored;
    };
    const Case cases[] = {
        {"r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1 w kq - 0 1",
         "r2q1rk1/pP1p2pp/Q4n2/bbp1p3/Np6/1B3NBn/pPPP1PPP/R3K2R b KQ - 0 1"},
        {"4k3/8/8/3pP3/8/8/8/4K3 w - d6", "4k3/8/8/8/3Pp3/8/8/4K3 b - d3"},
        {"rnbqkbnr/pppp1ppp/8/8/3Pp3/8/PPP1PPPP/RNBQKBNR b KQkq d3 0 2",
         "rnbqkbnr/ppp1pppp/8/3pP3/8/8/PPPP1PPP/RNBQKBNR w KQkq d6 0 2"},
        {"r3k3/8/8/8/8/8/8/4K2R w Kq - 7 40", "4k2r/8/8/8/8/8/8/R3K3 b Qk - 7 40"},
        {"8/8/8/8/8/8/8/K6k b - -", "k6K/8/8/8/8/8/8/8 w - -"},
    };
    // Mirroring twice must give back the exact text, including field order and the counters.
    for (const Case& c : cases) {
        EXPECT_EQ(MirrorFen(c.fen), c.mirrored) << c.fen;
        // Mirrored twice: the position given.
        EXPECT_EQ(MirrorFen(c.mirrored), c.fen) << c.fen;
    }
}

}  // namespace
}  // namespace tarvolen
