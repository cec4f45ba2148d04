// The ordering hints the search passes to the move generator: which killers,
// and which recapture square, a ply's list is ordered by.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "position/PositionFixture.h"
#include "search/classic/SearchState.h"

namespace tarvolen {
namespace {

struct HintsCase {
    const char* name;
    int ply;
    std::uint8_t previousMarker;  // NullMoveMarker of the previous ply
    std::int16_t previousSlot;    // SearchMoveIndex of the previous ply
    bool olderKillers;
    Square recaptureSquare;
};

class OrderingHintsAtPly : public ::testing::TestWithParam<HintsCase> {};

TEST_P(OrderingHintsAtPly, FromThePlyStack) {
    const HintsCase& c = GetParam();
    auto pos = std::make_unique<Position>();
    SearchState s = testing::QuietSearchState();
    for (int p = 0; p < PlyCount; ++p) {
        s.Killer1[p] = MovePair{static_cast<std::uint8_t>(30 + p), 41};
        s.Killer2[p] = MovePair{static_cast<std::uint8_t>(30 + p), 42};
    }
    s.HashMove = MovePair{22, 43};
    s.NullMoveMarker[c.ply - 1] = static_cast<NullMoveStage>(c.previousMarker);
    s.SearchMoveIndex[c.ply - 1] = c.previousSlot;
    pos->Moves.to(7, c.ply - 1) = 64;

    const OrderingHints h = OrderingHintsAt(*pos, s, c.ply);
    EXPECT_EQ(h.hashMove, (MovePair{22, 43}));
    EXPECT_EQ(h.killer1, s.Killer1[c.ply]);
    EXPECT_EQ(h.killer2, s.Killer2[c.ply]);
    EXPECT_EQ(h.olderKillers, c.olderKillers);
    if (c.olderKillers) {
        EXPECT_EQ(h.olderKiller1, s.Killer1[c.ply - 2]);
        EXPECT_EQ(h.olderKiller2, s.Killer2[c.ply - 2]);
    }
    EXPECT_EQ(h.recaptureSquare, c.recaptureSquare);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OrderingHintsAtPly,
    ::testing::Values(
        // The killers of two plies back count only beyond ply 3.
        HintsCase{"Ply3HasNoOlderKillers", 3, 0, 7, false, 64},
        HintsCase{"Ply4HasOlderKillers", 4, 0, 7, true, 64},
        // After a null move there is no square to recapture on; after the
        // verification search of one there is.
        HintsCase{"NoRecaptureAfterNullMove", 5, 1, 7, true, NoSquare},
        HintsCase{"RecaptureAfterVerification", 5, 2, 7, true, 64},
        // A previous ply not yet set up has no move to recapture.
        HintsCase{"NoRecaptureBeforeAnyMove", 5, 0, -1, true, NoSquare}),
    [](const ::testing::TestParamInfo<HintsCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvolen
