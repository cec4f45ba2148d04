// The form check of position texts a GUI sends.
#include <gtest/gtest.h>

#include <string>

#include "position/FenForm.h"

namespace tarvolen::testing {
namespace {

// Each case pairs a position text with the fault wording that FenFormFault is expected to return
// for it.
struct FenCase {
    const char* name;
    const char* fen;
    // The wording must match exactly, including case and articles, so changing a message in
    // FenFormFault means updating every case that expects it.
    const char* fault;  // empty: well formed
};

// A parameterised fixture that runs FaultNamed once for each FenCase.
class FenForms : public ::testing::TestWithParam<FenCase> {};

TEST_P(FenForms, FaultNamed) {
    const FenCase& c = GetParam();
    // Converting the result to std::string compares text rather than pointers, and streaming the
    // position text names the failing case in the message.
    EXPECT_EQ(std::string(FenFormFault(c.fen)), c.fault) << c.fen;
}

// The accepted texts have four, five or six fields, some with extra blanks. Each rejected text
// carries a single fault. The order of checks shows in the expected wording: a digit 9 in a rank
// is reported as an unknown piece letter, and the empty text as fewer than four fields. The last
// argument names each instance after its case, so names must stay unique and valid as test
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Cases, FenForms,
    ::testing::Values(
        FenCase{"Initial", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1", ""},
        FenCase{"WithoutCounts", "rnbqkbnr/pppppppp/8/8/4P3/8/PPPP1PPP/RNBQKBNR b KQkq e3", ""},
        FenCase{"HalfMoveClockOnly", "4k3/8/8/8/8/8/8/4K3 w - - 12", ""},
        FenCase{"ExtraBlanks", "4k3/8/8/8/8/8/8/4K3  w  -  -  0  1", ""},
        FenCase{"SomeCastling", "r3k2r/8/8/8/8/8/8/R3K2R b Kq - 3 40", ""},
        FenCase{"SixRanks", "8/2P2k2/8/8/8/4K3 w - - 0 1", "not eight ranks"},
        FenCase{"NineRanks", "4k3/8/8/8/8/8/8/8/4K3 w - - 0 1", "not eight ranks"},
        FenCase{"ShortRank", "4k3/8/8/8/8/8/7/4K3 w - - 0 1", "a rank without eight squares"},
        FenCase{"LongRank", "4k3/8/8/8/8/8/8/4K4 w - - 0 1", "a rank without eight squares"},
        FenCase{"LongRankOfPieces", "4k3/8/8/8/8/8/PPPPPPPPP/4K3 w - - 0 1", "a rank without eight squares"},
        FenCase{"EmptyRank", "4k3/8/8//8/8/8/4K3 w - - 0 1", "a rank without eight squares"},
        FenCase{"NineAsACount", "4k3/9/8/8/8/8/8/4K3 w - - 0 1", "an unknown piece letter"},
        FenCase{"UnknownPiece", "4k3/8/8/8/8/8/8/4KX2 w - - 0 1", "an unknown piece letter"},
        FenCase{"NoSide", "4k3/8/8/8/8/8/8/4K3", "fewer than four fields"},
        FenCase{"NoEnPassantField", "4k3/8/8/8/8/8/8/4K3 w -", "fewer than four fields"},
        FenCase{"SideNeitherWNorB", "4k3/8/8/8/8/8/8/4K3 x - - 0 1", "a side to move other than w or b"},
        FenCase{"SideUpperCase", "4k3/8/8/8/8/8/8/4K3 W - - 0 1", "a side to move other than w or b"},
        FenCase{"CastlingTwice", "r3k2r/8/8/8/8/8/8/R3K2R w KK - 0 1", "a malformed castling field"},
        FenCase{"CastlingLetter", "r3k2r/8/8/8/8/8/8/R3K2R w KQx - 0 1", "a malformed castling field"},
        FenCase{"CastlingTooLong", "r3k2r/8/8/8/8/8/8/R3K2R w KQkqK - 0 1", "a malformed castling field"},
        FenCase{"EnPassantRank", "4k3/8/8/8/8/8/8/4K3 w - e4 0 1", "a malformed en-passant field"},
        FenCase{"EnPassantFile", "4k3/8/8/8/8/8/8/4K3 w - i6 0 1", "a malformed en-passant field"},
        FenCase{"CountNotANumber", "4k3/8/8/8/8/8/8/4K3 w - - x 1", "a malformed move count"},
        FenCase{"NegativeCount", "4k3/8/8/8/8/8/8/4K3 w - - 0 -1", "a malformed move count"},
        FenCase{"SevenFields", "4k3/8/8/8/8/8/8/4K3 w - - 0 1 2", "more than six fields"},
        FenCase{"Empty", "", "fewer than four fields"}),
    [](const ::testing::TestParamInfo<FenCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvolen::testing
