// Whole games typed at the real binary: moves of both colours, refusals and
// the claims that end a game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/Session.h"
#include "support/TempDir.h"

namespace tarvolen::testing {
namespace {

std::vector<std::string> After(const std::string& input) {
    TempDir dir;
    const SessionResult r = RunSession(dir.str(), input);
    EXPECT_EQ(r.exitCode, 0);
    const std::size_t head = PlainStartUpLines().size();
    if (r.lines.size() < head + 2) {
        ADD_FAILURE() << "session too short";
        return {};
    }
    return std::vector<std::string>(r.lines.begin() + static_cast<long>(head), r.lines.end() - 2);
}

std::vector<std::string> Only(const std::vector<std::string>& lines, const std::string& prefix) {
    std::vector<std::string> kept;
    for (const auto& line : lines)
        if (line.rfind(prefix, 0) == 0) kept.push_back(line);
    return kept;
}

TEST(GameSession, FoolsMateAtTheConsoleWithBoards) {
    const std::vector<std::string> out = After("force\nf2f3\ne7e5\ng2g4\nd8h4\nquit\n");
    const std::vector<std::string> expected{
        "Found usermove : f3      ",
        "",
        "r n b q k b n r  8",
        "p p p p p p p p  7",
        ". . . . . . . .  6",
        ". . . . . . . .  5",
        ". . . . . . . .  4",
        ". . . . . P . .  3",
        "P P P P P . P P  2",
        "R N B Q K B N R  1",
        "",
        "a b c d e f g h",
        "",
        "Found usermove : e5     ",
        "",
        "r n b q k b n r  8",
        "p p p p . p p p  7",
        ". . . . . . . .  6",
        ". . . . p . . .  5",
        ". . . . . . . .  4",
        ". . . . . P . .  3",
        "P P P P P . P P  2",
        "R N B Q K B N R  1",
        "",
        "a b c d e f g h",
        "",
        "Found usermove : g4      ",
        "",
        "r n b q k b n r  8",
        "p p p p . p p p  7",
        ". . . . . . . .  6",
        ". . . . p . . .  5",
        ". . . . . . P .  4",
        ". . . . . P . .  3",
        "P P P P P . . P  2",
        "R N B Q K B N R  1",
        "",
        "a b c d e f g h",
        "",
        "Found usermove : Qh4+     ",
        "0-1 {Tarvolen claims: Black gave checkmate}",
        "",
        "r n b . k b n r  8",
        "p p p p . p p p  7",
        ". . . . . . . .  6",
        ". . . . p . . .  5",
        ". . . . . . P q  4",
        ". . . . . P . .  3",
        "P P P P P . . P  2",
        "R N B Q K B N R  1",
        "",
        "a b c d e f g h",
        "",
    };
    EXPECT_EQ(out, expected);
}

TEST(GameSession, MateByWhiteInXboardForceMode) {
    // Scholar's mate.
    const std::vector<std::string> out =
        After("xboard\nforce\ne2e4\ne7e5\nf1c4\nb8c6\nd1h5\ng8f6\nh5f7\nquit\n");
    EXPECT_EQ(Only(out, "Found"), (std::vector<std::string>{
                                      "Found usermove : e4      ", "Found usermove : e5     ",
                                      "Found usermove : Bc4      ", "Found usermove : Nc6     ",
                                      "Found usermove : Qh5      ", "Found usermove : Nf6     ",
                                      "Found usermove : Qxf7+     "}));
    EXPECT_EQ(out.back(), "1-0 {Tarvolen claims: White gave checkmate}");
}

TEST(GameSession, ThreefoldRepetitionIsClaimedOnTheThirdOccurrence) {
    const std::string shuffle = "g1f3\ng8f6\nf3g1\nf6g8\n";
    const std::vector<std::string> twice = After("xboard\nforce\n" + shuffle + "quit\n");
    EXPECT_TRUE(Only(twice, "1/2-1/2").empty());
    const std::vector<std::string> thrice = After("xboard\nforce\n" + shuffle + shuffle + "quit\n");
    EXPECT_EQ(Only(thrice, "1/2-1/2"), std::vector<std::string>{"1/2-1/2 {Tarvolen claims: Draw by 3x repetition}"});
    EXPECT_EQ(thrice.back(), "1/2-1/2 {Tarvolen claims: Draw by 3x repetition}");
}

TEST(GameSession, SamePiecesWithOtherCastlingRightsAreNoRepetition) {
    // The rooks step aside and back: same placement as at the start, but both
    // sides have lost their king-side castling.
    const std::string rooks = "g1f3\ng8f6\nh1g1\nh8g8\ng1h1\ng8h8\nf3g1\nf6g8\n";
    const std::string shuffle = "g1f3\ng8f6\nf3g1\nf6g8\n";
    const std::vector<std::string> out = After("xboard\nforce\n" + rooks + shuffle + "quit\n");
    EXPECT_TRUE(Only(out, "1/2-1/2").empty());
    // A second shuffle repeats three positions of the castling-less game for
    // the third time: after g8f6, after f3g1 and after f6g8.
    const std::vector<std::string> third = After("xboard\nforce\n" + rooks + shuffle + shuffle + "quit\n");
    EXPECT_EQ(Only(third, "1/2-1/2"), std::vector<std::string>(3, "1/2-1/2 {Tarvolen claims: Draw by 3x repetition}"));
}

TEST(GameSession, StalemateIsClaimed) {
    // White: Kb6, Qc5... Black king a8; Qc7 stalemates.
    const std::vector<std::string> out =
        After("xboard\nsetboard k7/8/1K6/2Q5/8/8/8/8 w - - 0 1\nc5c7\nquit\n");
    EXPECT_EQ(Only(out, "Found"), std::vector<std::string>{"Found usermove : Qc7      "});
    EXPECT_EQ(out.back(), "1/2-1/2 {Tarvolen claims: Draw by stalemate}");
}

TEST(GameSession, IllegalMovesAreRefusedAndChangeNothing) {
    const std::vector<std::string> refusals{
        "e2e5",   // no such pawn move
        "e7e5",   // the other colour's piece
        "e1e2",   // onto an own piece
        "a1a3",   // through an own piece
        "e3e4",   // from an empty square
        "b1d2",   // knight onto an own pawn
    };
    std::string input = "xboard\nforce\n";
    for (const auto& r : refusals) input += r + "\n";
    input += "e2e4\nquit\n";
    const std::vector<std::string> out = After(input);
    std::vector<std::string> expected{"feature setboard=1", "feature analyze=0", "feature time=1",
                                      "feature myname=\"Tarvolen 2.0\"", "feature ping=1", "feature done=1"};
    for (const auto& r : refusals) expected.push_back("Illegal move: " + r);
    expected.push_back("Found usermove : e4      ");
    EXPECT_EQ(out, expected);
}

TEST(GameSession, CastlingRefusals) {
    struct Case {
        std::string fen, move, reply;
    };
    // The move text is kept to ten characters: the blanks after it are cut there.
    const std::vector<Case> cases{
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1g1", "Found usermove : O-O      "},
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1c1", "Found usermove : O-O-O     "},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8g8", "Found usermove : O-O     "},
        {"r3k2r/8/8/8/8/8/8/R3K2R b KQkq - 0 1", "e8c8", "Found usermove : O-O-O     "},
        {"r3k2r/8/8/8/8/8/8/R3K2R w Qkq - 0 1", "e1g1", "Illegal move: e1g1"},        // no king-side right
        {"r3k2r/8/8/8/8/8/8/R3K2R w Kkq - 0 1", "e1c1", "Illegal move: e1c1"},        // no queen-side right
        {"r3k2r/8/8/8/8/8/5r2/R3K2R w KQkq - 0 1", "e1g1", "Illegal move: e1g1"},     // f1 attacked: through check
        {"r3k2r/8/8/8/8/8/6r1/R3K2R w KQkq - 0 1", "e1g1", "Illegal move: e1g1"},     // g1 attacked: into check
        {"r3k2r/8/8/8/8/8/4r3/R3K2R w KQkq - 0 1", "e1g1", "Illegal move: e1g1"},     // in check
        {"r3k2r/8/8/8/8/8/8/R3K1NR w KQkq - 0 1", "e1g1", "Illegal move: e1g1"},      // g1 occupied
        {"r3k2r/8/8/8/8/8/1r6/R3K2R w KQkq - 0 1", "e1c1", "Found usermove : O-O-O     "},  // only b1 attacked: allowed
        {"r3k2r/8/8/8/8/8/3r4/R3K2R w KQkq - 0 1", "e1c1", "Illegal move: e1c1"},     // d1 attacked
        {"r3k2r/8/8/8/8/8/8/R3K2R w KQkq - 0 1", "e1f2", "Found usermove : Kf2      "},  // a plain king move
    };
    for (const Case& c : cases) {
        const std::vector<std::string> out = After("xboard\nsetboard " + c.fen + "\n" + c.move + "\nquit\n");
        // The six feature lines and the thirteen lines of the set-up board, then the reply.
        ASSERT_GE(out.size(), 19u) << c.fen;
        EXPECT_EQ(out[6], "Setting up the receaved board position : ") << c.fen;
        EXPECT_EQ(std::vector<std::string>(out.begin() + 19, out.end()), std::vector<std::string>{c.reply})
            << c.fen << " " << c.move;
    }
}

TEST(GameSession, MoveIntoCheckIsRefused) {
    // The c-pawn is pinned by the bishop on a4; the king may not step onto the rook's file.
    const std::vector<std::string> out = After(
        "xboard\nsetboard 4r2k/8/8/8/b7/8/2P5/3K4 w - - 0 1\nc2c3\nd1e1\nd1d2\nquit\n");
    EXPECT_EQ(Only(out, "Found"), std::vector<std::string>{"Found usermove : Kd2      "});
    EXPECT_EQ(Only(out, "Illegal"), (std::vector<std::string>{"Illegal move: c2c3", "Illegal move: d1e1"}));
}

TEST(GameSession, PromotionsAndEnPassant) {
    const std::vector<std::string> out = After(
        "xboard\nsetboard 4k3/1P6/8/3pP3/8/8/6p1/4K3 w - d6 0 1\ne5d6\ng2g1n\nb7b8r\nquit\n");
    EXPECT_EQ(Only(out, "Found"), (std::vector<std::string>{"Found usermove : exd6ep    ",
                                                           "Found usermove : g1=N     ",
                                                           "Found usermove : b8=R+     "}));
}

}  // namespace
}  // namespace tarvolen::testing
