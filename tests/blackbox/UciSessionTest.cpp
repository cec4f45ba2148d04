// The UCI mode of the real binary: handshake, options, positions, searches,
// refusals, stop and ponder, compared line by line.
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/Session.h"
#include "support/TempDir.h"

namespace tarvolen::testing {
namespace {

// What the session printed after the start-up lines: under UCI nothing else
// follows them but protocol lines.
std::vector<std::string> UciReply(const std::string& input, const std::string& config = "") {
    TempDir dir;
    if (!config.empty()) dir.write("TConfig.txt", config);
    const SessionResult r = RunSession(dir.str(), input);
    EXPECT_EQ(r.exitCode, 0);
    std::size_t head = PlainStartUpLines().size();
    if (!config.empty()) {
        // The configuration's own lines stand before the greeting.
        head = 0;
        while (head < r.lines.size() && r.lines[head] != "Ready to play! Goodluck") ++head;
        head += 2;
    } else {
        EXPECT_GE(r.lines.size(), head);
        if (r.lines.size() < head) return {};
        EXPECT_EQ(std::vector<std::string>(r.lines.begin(), r.lines.begin() + static_cast<long>(head)),
                  PlainStartUpLines());
    }
    if (r.lines.size() < head) return {};
    return std::vector<std::string>(r.lines.begin() + static_cast<long>(head), r.lines.end());
}

const std::vector<std::string> Handshake{
    "id name Tarvolen 2.0",
    "id author Rell Quon",
    "option name Hash type spin default 8 min 1 max 33554432",
    "option name Threads type spin default 1 min 1 max 1024",
    "option name Clear Hash type button",
    "option name OwnBook type check default true",
    "option name Ponder type check default false",
    "option name Style type combo default Normal var Normal var Speculative var Very speculative",
    "option name Vary Moves type check default false",
    "option name Search type combo default Classic var Classic var Strong",
    "option name Evaluation type combo default Network var Classic var Network",
    "option name EvalFile type string default built-in",
    "option name MultiPV type spin default 1 min 1 max 256",
    "option name UCI_LimitStrength type check default false",
    "option name UCI_Elo type spin default 1500 min 1000 max 2000",
    "uciok",
};

std::vector<std::string> After(const std::vector<std::string>& lines, std::size_t n) {
    if (lines.size() < n) return {};
    return std::vector<std::string>(lines.begin() + static_cast<long>(n), lines.end());
}

// The lines of a reply that are not search information (the lines of the
// iterations and the total before the bestmove).
std::vector<std::string> WithoutInfo(const std::vector<std::string>& lines) {
    std::vector<std::string> kept;
    for (const auto& line : lines)
        if (line.rfind("info depth ", 0) != 0 && line.rfind("info nodes ", 0) != 0) kept.push_back(line);
    return kept;
}

TEST(UciSession, HandshakeThenNothingButProtocolLines) {
    EXPECT_EQ(UciReply("uci\nisready\nquit\n"), [] {
        auto lines = Handshake;
        lines.push_back("readyok");
        return lines;
    }());
    // The end of input ends the program as "quit" does.
    EXPECT_EQ(UciReply("uci\n"), Handshake);
}

TEST(UciSession, ConfiguredSettingsAreTheOptionDefaults) {
    const auto lines = UciReply("uci\nquit\n", "ht 16\nspe 1\nvar 1\nsea 1\nnnu 1\n");
    ASSERT_EQ(lines.size(), Handshake.size());
    EXPECT_EQ(lines[2], "option name Hash type spin default 16 min 1 max 33554432");
    EXPECT_EQ(lines[7], "option name Style type combo default Speculative var Normal var Speculative var Very speculative");
    EXPECT_EQ(lines[8], "option name Vary Moves type check default true");
    EXPECT_EQ(lines[9], "option name Search type combo default Strong var Classic var Strong");
    EXPECT_EQ(lines[10], "option name Evaluation type combo default Network var Classic var Network");
    EXPECT_EQ(lines[11], "option name EvalFile type string default built-in");
}

struct RefusalCase {
    const char* name;
    const char* command;
    const char* reply;
};

class UciRefusals : public ::testing::TestWithParam<RefusalCase> {};

// Every refused input says why in one line and changes nothing: the search
// that follows starts from the position before it (1.e4, Black to move).
TEST_P(UciRefusals, OneInfoStringAndThePositionKept) {
    const RefusalCase& c = GetParam();
    const auto lines = After(UciReply(std::string("uci\nposition startpos moves e2e4\n") + c.command +
                                      "\nposition startpos moves e2e4\ngo depth 2\n"),
                             Handshake.size());
    const auto reference = After(UciReply("uci\nposition startpos moves e2e4\ngo depth 2\n"), Handshake.size());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], c.reply);
    EXPECT_EQ(WithoutInfo(After(lines, 1)), WithoutInfo(reference));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UciRefusals,
    ::testing::Values(
        RefusalCase{"GarbledFen", "position fen xyz w - - 0 1",
                    "info string refused position: malformed FEN (an unknown piece letter): xyz w - - 0 1"},
        // Found by the UCI fuzz target: six ranks were read as the upper six.
        RefusalCase{"SixRanks", "position fen 8/2P2k2/8/8/8/4K3 w - - 0 1",
                    "info string refused position: malformed FEN (not eight ranks): 8/2P2k2/8/8/8/4K3 w - - 0 1"},
        RefusalCase{"ShortRank", "position fen 4k3/8/8/8/8/8/7/4K3 w - - 0 1",
                    "info string refused position: malformed FEN (a rank without eight squares): "
                    "4k3/8/8/8/8/8/7/4K3 w - - 0 1"},
        RefusalCase{"NoSideToMove", "position fen 4k3/8/8/8/8/8/8/4K3 moves e1e2",
                    "info string refused position: malformed FEN (fewer than four fields): 4k3/8/8/8/8/8/8/4K3"},
        RefusalCase{"BadCastlingField", "position fen 4k3/8/8/8/8/8/8/4K3 w KX - 0 1",
                    "info string refused position: malformed FEN (a malformed castling field): "
                    "4k3/8/8/8/8/8/8/4K3 w KX - 0 1"},
        RefusalCase{"NoKing", "position fen 8/8/8/8/8/8/8/4K3 w - - 0 1",
                    "info string refused position: not a playable position: 8/8/8/8/8/8/8/4K3 w - - 0 1"},
        RefusalCase{"NeitherStartposNorFen", "position e2e4", "info string refused position: expected startpos or fen"},
        RefusalCase{"IllegalMoveInTheList", "position startpos moves e2e4 e7e5 e1e2 e8e7 e2e4",
                    "info string refused position: illegal move e2e4"},
        RefusalCase{"NoMoveAtAll", "position startpos moves e2e4 banana", "info string refused position: illegal move banana"},
        RefusalCase{"PromotionLetterOnAQuietMove", "position startpos moves e2e4q",
                    "info string refused position: illegal move e2e4q"},
        RefusalCase{"WordAfterThePosition", "position startpos e2e4", "info string refused position: unexpected e2e4"},
        RefusalCase{"UnknownCommand", "fly", "info string unknown command: fly"},
        // Control characters of the input are not echoed.
        RefusalCase{"ControlCharacters", "fly\x01\x7f away", "info string unknown command: fly?? away"},
        RefusalCase{"UnknownOption", "setoption name Contempt value 20", "info string unknown option: Contempt"},
        RefusalCase{"BadHashValue", "setoption name Hash value lots",
                    "info string refused Hash value: lots (1 to 33554432 MB)"},
        RefusalCase{"HashZero", "setoption name Hash value 0", "info string refused Hash value: 0 (1 to 33554432 MB)"},
        RefusalCase{"HashBeyondTheRange", "setoption name Hash value 99999999",
                    "info string refused Hash value: 99999999 (1 to 33554432 MB)"},
        RefusalCase{"HashBeyondTheMemory", "setoption name Hash value 33554432",
                    "info string Hash 33554432 MB is more than this machine's memory allows; the table keeps its size"},
        RefusalCase{"ThreadsZero", "setoption name Threads value 0", "info string refused Threads value: 0 (1 to 1024)"},
        RefusalCase{"ThreadsBeyondTheRange", "setoption name Threads value 100000",
                    "info string refused Threads value: 100000 (1 to 1024)"},
        RefusalCase{"BadCheckValue", "setoption name OwnBook value maybe", "info string refused OwnBook value: maybe (true or false)"},
        RefusalCase{"BadEvaluationValue", "setoption name Evaluation value Neural",
                    "info string refused Evaluation value: Neural (Classic or Network)"},
        RefusalCase{"MultiPVZero", "setoption name MultiPV value 0", "info string refused MultiPV value: 0 (1 to 256)"},
        RefusalCase{"MultiPVBeyondTheRange", "setoption name MultiPV value 300",
                    "info string refused MultiPV value: 300 (1 to 256)"},
        RefusalCase{"MultiPVNotANumber", "setoption name MultiPV value abc",
                    "info string refused MultiPV value: abc (1 to 256)"},
        RefusalCase{"EloBeyondTheRange", "setoption name UCI_Elo value 99999",
                    "info string refused UCI_Elo value: 99999 (1000 to 2000)"},
        RefusalCase{"EloBelowTheRange", "setoption name UCI_Elo value 999",
                    "info string refused UCI_Elo value: 999 (1000 to 2000)"},
        RefusalCase{"EloNotANumber", "setoption name UCI_Elo value abc",
                    "info string refused UCI_Elo value: abc (1000 to 2000)"},
        RefusalCase{"BadLimitStrengthValue", "setoption name UCI_LimitStrength value 1",
                    "info string refused UCI_LimitStrength value: 1 (true or false)"},
        RefusalCase{"EvalFileThatIsNotThere", "setoption name EvalFile value /nonexistent",
                    "info string refused EvalFile /nonexistent: cannot open /nonexistent; the network stays"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return std::string(info.param.name); });

struct MoveCase {
    const char* name;
    const char* position;
    const char* bestmove;
};

class UciPositions : public ::testing::TestWithParam<MoveCase> {};

// Each position form, searched to a fixed depth: the move the engine
// chooses shows the position was read as meant.
TEST_P(UciPositions, SearchedToADepth) {
    const MoveCase& c = GetParam();
    const auto lines = After(UciReply(std::string("uci\n") + c.position + "\ngo depth 3\n"), Handshake.size());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), c.bestmove);
    // The iterations' lines, then the search's total.
    ASSERT_GE(lines.size(), 2u);
    for (std::size_t i = 0; i + 2 < lines.size(); ++i) EXPECT_EQ(lines[i].rfind("info depth ", 0), 0u) << lines[i];
    EXPECT_EQ(lines[lines.size() - 2].rfind("info nodes ", 0), 0u) << lines[lines.size() - 2];
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UciPositions,
    ::testing::Values(
        // White to move at the start; Black after 1.e4 e5 2.Nf3.
        MoveCase{"Startpos", "position startpos", "bestmove d2d4 ponder d7d5"},
        MoveCase{"StartposWithMoves", "position startpos moves e2e4 e7e5 g1f3", "bestmove b8c6 ponder f1c4"},
        // White castles with the king's two-square move.
        MoveCase{"CastlingAsTheKingsStep", "position startpos moves e2e4 e7e5 g1f3 b8c6 f1c4 g8f6 e1g1",
                 "bestmove f8c5 ponder b1c3"},
        // Black takes en passant; White's king then goes for the pawn on d3.
        MoveCase{"EnPassantCapture", "position fen 4k3/8/8/8/4p3/8/3P4/4K3 w - - 0 1 moves d2d4 e4d3",
                 "bestmove e1d2 ponder e8d7"},
        // The new knight's move is the expected reply.
        MoveCase{"PromotionToAKnight", "position fen 8/2P2k2/8/8/8/8/8/4K3 w - - 0 1 moves c7c8n",
                 "bestmove f7g7 ponder c8d6"},
        // The engine's own promotion carries its letter.
        MoveCase{"PawnTakesTheQueenOnThePromotionRow", "position fen 3q2k1/2P5/8/8/8/8/8/4K3 w - - 0 1",
                 "bestmove c7d8q ponder g8f7"}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST(UciSession, GoAfterANewGameWithoutAPosition) {
    // The initial position, White to move: the engine plays White.
    const auto lines = After(UciReply("uci\nucinewgame\ngo depth 3\n"), Handshake.size());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "bestmove d2d4 ponder d7d5");
}

// The lines that choose each search after "uci".
const char* const SearchChoices[] = {"", "setoption name Search value Strong\n"};

TEST(UciSession, NoLegalMoveAnswersTheNullMove) {
    // Black is mated, then stalemated.
    for (const char* search : SearchChoices) {
        EXPECT_EQ(After(UciReply(std::string("uci\n") + search +
                                 "position fen 7k/6Q1/6K1/8/8/8/8/8 b - - 0 1\ngo depth 3\n"
                                 "position fen 7k/5Q2/6K1/8/8/8/8/8 b - - 0 1\ngo depth 3\n"),
                        Handshake.size()),
                  (std::vector<std::string>{"bestmove 0000", "bestmove 0000"}))
            << search;
    }
}

TEST(UciSession, MateIsReportedInMoves) {
    for (const char* search : SearchChoices) {
        const auto lines = After(UciReply(std::string("uci\n") + search +
                                          "position fen 6k1/5ppp/8/8/8/8/5PPP/3R2K1 w - - 0 1\ngo depth 4\n"),
                                 Handshake.size());
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back().rfind("bestmove d1d8", 0), 0u) << lines.back();
        bool mate = false;
        for (const auto& line : lines) mate = mate || line.find(" score mate 1 ") != std::string::npos;
        EXPECT_TRUE(mate) << search;
    }
}

TEST(UciSession, InfoLinesCarryEveryField) {
    const auto lines = After(UciReply("uci\nposition startpos\ngo depth 4\n"), Handshake.size());
    ASSERT_GE(lines.size(), 2u);
    const std::regex info(
        "info depth [0-9]+ seldepth [0-9]+ score (cp -?[0-9]+( lowerbound| upperbound)?|mate -?[0-9]+) nodes [0-9]+ "
        "nps [0-9]+ time [0-9]+ hashfull [0-9]+ pv( [a-h][1-8][a-h][1-8][qrbn]?)+");
    ASSERT_GE(lines.size(), 3u);
    for (std::size_t i = 0; i + 2 < lines.size(); ++i) EXPECT_TRUE(std::regex_match(lines[i], info)) << lines[i];
    EXPECT_TRUE(std::regex_match(lines[lines.size() - 2], std::regex("info nodes [0-9]+ nps [0-9]+ time [0-9]+ hashfull [0-9]+")))
        << lines[lines.size() - 2];
    EXPECT_TRUE(std::regex_match(lines.back(), std::regex("bestmove [a-h][1-8][a-h][1-8] ponder [a-h][1-8][a-h][1-8]")))
        << lines.back();
}

// A fixed depth gives the nodes and the move the xboard mode gives at the
// same "sd": both are the same search.
TEST(UciSession, DepthSearchMatchesTheXboardMode) {
    const std::string fen = "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1";
    TempDir a, b;
    const SessionResult x = RunSession(a.str(), "xboard\nsetboard " + fen + "\nsd 4\ngo\nquit\n");
    const SessionResult u = RunSession(b.str(), "uci\nposition fen " + fen + "\ngo depth 4\n");
    std::string xboardMove, xboardNodes, xboardTotal, uciMove, uciNodes, uciTotal;
    std::smatch m;
    for (const auto& line : x.lines) {
        if (line.rfind("move ", 0) == 0) xboardMove = line.substr(5);
        if (line.rfind("4   ", 0) == 0) xboardNodes = std::regex_replace(line.substr(20, 11), std::regex(" +$"), "");
        if (std::regex_search(line, m, std::regex("^Total nodes: *([0-9]+)"))) xboardTotal = m[1];
    }
    for (const auto& line : u.lines) {
        if (line.rfind("bestmove ", 0) == 0) uciMove = line.substr(9, line.find(' ', 9) - 9);
        if (std::regex_search(line, m, std::regex("^info depth 4 .* nodes ([0-9]+) "))) uciNodes = m[1];
        if (std::regex_search(line, m, std::regex("^info nodes ([0-9]+) nps [0-9]+ time [0-9]+ hashfull [0-9]+$")))
            uciTotal = m[1];
    }
    EXPECT_FALSE(xboardMove.empty());
    EXPECT_EQ(uciMove, xboardMove);
    EXPECT_FALSE(uciNodes.empty());
    EXPECT_EQ(uciNodes, xboardNodes);
    // The turn's total, the count the signature adds up.
    EXPECT_FALSE(uciTotal.empty());
    EXPECT_EQ(uciTotal, xboardTotal);
}

TEST(UciSession, ReadyAndStopWhileSearchingWithoutEnd) {
    // "go infinite" and a bare "go" search until "stop"; "isready" is
    // answered while the search runs.
    for (const char* search : SearchChoices) {
        for (const char* go : {"go infinite", "go", "go nodes 0"}) {
            const auto lines = After(UciReply(std::string("uci\n") + search + "position startpos\n" + go +
                                              "\nisready\nstop\nquit\n"),
                                     Handshake.size());
            ASSERT_GE(lines.size(), 2u) << go << search;
            EXPECT_NE(std::find(lines.begin(), lines.end(), "readyok"), lines.end()) << go << search;
            EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u) << go << search;
            EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("bestmove", 0) == 0; }), 1);
        }
    }
}

// The strong search thinks a whole iteration at a time, yet a node limit
// stops it near the limit (it looks at its count every 16 nodes) and a bad
// value of the option is refused.
TEST(UciSession, StrongSearchKeepsToANodeLimit) {
    const auto lines = After(UciReply("uci\nsetoption name Search value Strong\nposition startpos moves e2e4\n"
                                      "go nodes 20000\nsetoption name Search value Fastest\n"),
                             Handshake.size());
    ASSERT_GE(lines.size(), 3u);
    std::smatch m;
    ASSERT_TRUE(std::regex_match(lines[lines.size() - 3], m, std::regex("info nodes ([0-9]+) .*")))
        << lines[lines.size() - 3];
    EXPECT_GE(std::stoull(m[1]), 20000u);
    EXPECT_LE(std::stoull(m[1]), 20000u + 1024u);
    EXPECT_EQ(lines[lines.size() - 2].rfind("bestmove ", 0), 0u);
    EXPECT_EQ(lines.back(), "info string refused Search value: Fastest (Classic or Strong)");
}

TEST(UciSession, PonderWithoutALimitWaitsForStopAfterPonderhit) {
    // "go ponder" without a limit of its own: after "ponderhit" the search
    // still runs until "stop" (here: the end of input).
    const auto lines = WithoutInfo(After(UciReply("uci\nsetoption name Ponder value true\nposition startpos\n"
                                                  "go ponder\nponderhit\nisready\n"),
                                         Handshake.size()));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "readyok");
    EXPECT_EQ(lines[1].rfind("bestmove ", 0), 0u);
}

// Lines that arrive during a search keep their order: "isready" is answered
// at once, a position and a "go" wait for the bestmove, and a "stop" after
// that "go" stops the second search, not the first.  A search without a
// limit ends with the input.
TEST(UciSession, CommandsDuringASearchKeepTheirOrder) {
    const auto lines = WithoutInfo(After(UciReply("uci\nposition startpos\ngo depth 3\nposition startpos moves e2e4\n"
                                                  "isready\ngo depth 3\nstop\n"),
                                         Handshake.size()));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "readyok");
    EXPECT_EQ(lines[1], "bestmove d2d4 ponder d7d5");
    EXPECT_EQ(lines[2].rfind("bestmove ", 0), 0u);
    EXPECT_NE(lines[2].substr(0, 13), "bestmove d2d4");
    EXPECT_EQ(WithoutInfo(After(UciReply("uci\nposition startpos\ngo\n"), Handshake.size())).size(), 1u);
}

TEST(UciSession, PonderEndsWithPonderhitOrStop) {
    for (const char* end : {"ponderhit", "stop"}) {
        const auto lines = After(UciReply(std::string("uci\nsetoption name Ponder value true\nposition startpos moves e2e4\n"
                                                      "go ponder depth 3\n") + end + "\nquit\n"),
                                 Handshake.size());
        ASSERT_FALSE(lines.empty()) << end;
        EXPECT_EQ(lines.back().rfind("bestmove ", 0), 0u) << end;
        EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.rfind("bestmove", 0) == 0; }), 1);
    }
}

// A book whose one line begins 1.e4.  The book answers timed play only:
// with searchmoves, and in an analysis (infinite, or a depth or node limit
// alone), the engine searches.
TEST(UciSession, TheBookAnswersTimedPlayOnly) {
    TempDir dir;
    dir.write("Tarvolen.bk", "UE-=_N\"3e UE-=_N\"3e UE-=_N\"3e \n");
    struct Case {
        const char* go;
        bool book;
    };
    const Case cases[] = {
        {"go movetime 200", true},
        {"go wtime 60000 btime 60000", true},
        {"go wtime 60000 btime 60000 winc 1000 binc 1000 movestogo 20", true},
        {"go depth 2", false},
        {"go nodes 3000", false},
        {"go movetime 200 searchmoves a2a3", false},
    };
    for (const Case& c : cases) {
        const SessionResult r = RunSession(dir.str(), std::string("uci\nposition startpos\n") + c.go + "\n");
        std::vector<std::string> answers;
        for (const auto& line : r.lines)
            if (line.rfind("bestmove", 0) == 0 || line.rfind("info string", 0) == 0) answers.push_back(line);
        if (c.book) {
            EXPECT_EQ(answers, (std::vector<std::string>{"info string book move e2e4", "bestmove e2e4"})) << c.go;
        } else {
            ASSERT_EQ(answers.size(), 1u) << c.go;
            EXPECT_EQ(answers[0].rfind("bestmove", 0), 0u) << c.go;
        }
    }
    // An infinite search goes on until it is stopped (here: the end of input)
    // and answers with a searched move.
    const SessionResult r = RunSession(dir.str(), "uci\nposition startpos\ngo infinite\nisready\n");
    EXPECT_EQ(std::count(r.lines.begin(), r.lines.end(), "info string book move e2e4"), 0);
    EXPECT_TRUE(std::any_of(r.lines.begin(), r.lines.end(),
                            [](const std::string& l) { return l.rfind("info depth", 0) == 0; }));
    // With searchmoves the engine plays a move it was given.
    const SessionResult s = RunSession(dir.str(), "uci\nposition startpos\ngo depth 2 searchmoves a2a3\n");
    EXPECT_TRUE(std::any_of(s.lines.begin(), s.lines.end(),
                            [](const std::string& l) { return l.rfind("bestmove a2a3", 0) == 0; }));
}

struct LineCase {
    const char* name;
    const char* fen;
    int firstDepth;  // "go depth" from this depth up to the last, one search each
    int lastDepth;
};

class UciLines : public ::testing::TestWithParam<LineCase> {};

// Every pv the engine shows is a line of legal moves: played after the
// position in a session of its own, none is refused.  In these positions the
// search's expected line ends with a move that leaves its side's king
// attacked (the next ply would take the king), named in each case.
TEST_P(UciLines, EveryPvMoveIsLegal) {
    const LineCase& c = GetParam();
    for (const char* search : SearchChoices) {
        std::string searches = std::string("uci\n") + search;
        for (int depth = c.firstDepth; depth <= c.lastDepth; ++depth)
            searches += std::string("position fen ") + c.fen + "\ngo depth " + std::to_string(depth) + "\n";
        std::string replays = "uci\n";
        int pvs = 0;
        for (const auto& line : After(UciReply(searches), Handshake.size())) {
            const std::size_t pv = line.find(" pv ");
            if (line.rfind("info depth ", 0) != 0 || pv == std::string::npos) continue;
            replays += std::string("position fen ") + c.fen + " moves " + line.substr(pv + 4) + "\n";
            ++pvs;
        }
        EXPECT_GT(pvs, 0) << search;
        EXPECT_EQ(After(UciReply(replays), Handshake.size()), std::vector<std::string>{}) << search;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UciLines,
    ::testing::Values(
        LineCase{"PawnStepAfterARookCheck", "8/k1N5/5p2/1RP1p3/6p1/8/1P3PP1/2K5 w - - 0 1", 2, 4},
        LineCase{"PawnStepWhileInCheck", "2k1Bb1r/r3p2p/1B1p2p1/2pPp3/4P3/3Q1P2/2P3PP/1R4K1 w - - 0 1", 2, 5},
        LineCase{"KingStepIntoCheck", "2k1qb2/1r6/p1p1p3/2p1B2p/2N3p1/1Q6/PPP2PPP/3R2K1 w - - 0 1", 2, 6},
        LineCase{"KingStepIntoCheckAfterPromotion", "6k1/8/2r2p2/p5p1/P7/P3B2p/1K6/8 b - - 0 1", 8, 8},
        LineCase{"KingTakesAProtectedQueen", "8/8/2p3k1/2K1Q3/8/8/8/8 b - - 0 1", 9, 9}),
    [](const ::testing::TestParamInfo<LineCase>& info) { return std::string(info.param.name); });

TEST(UciSession, SearchmovesRestrictsTheRoot) {
    const auto lines = After(UciReply("uci\nposition startpos\ngo depth 3 searchmoves a2a3 h2h3\n"), Handshake.size());
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().rfind("bestmove a2a3", 0) == 0 || lines.back().rfind("bestmove h2h3", 0) == 0) << lines.back();
}

struct MultiPVCase {
    const char* name;
    const char* position;
    const char* searchMoves;  // after "go depth N"
    int depth;
    int lines;  // the lines each iteration shows
};

class UciSessionMultiPV : public ::testing::TestWithParam<MultiPVCase> {};

// The strong search with MultiPV 3 (a value refused after it keeps it):
// every iteration ends with its lines ranked 1 to n, the fields in the
// order GUIs know, distinct first moves and scores best first; the
// bestmove and its ponder move are the first line's, though another line
// was shown last.
TEST_P(UciSessionMultiPV, EachIterationShowsItsLinesBestFirst) {
    const MultiPVCase& c = GetParam();
    const auto lines = After(UciReply(std::string("uci\nsetoption name Search value Strong\n"
                                                  "setoption name MultiPV value 3\nsetoption name MultiPV value 0\n") +
                                      c.position + "\ngo depth " + std::to_string(c.depth) + c.searchMoves + "\n"),
                             Handshake.size());
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "info string refused MultiPV value: 0 (1 to 256)");
    const std::regex info(
        "info depth ([0-9]+) seldepth [0-9]+ multipv ([0-9]+) score (cp (-?[0-9]+)|mate (-?[0-9]+))( lowerbound| "
        "upperbound)? nodes [0-9]+ nps [0-9]+ time [0-9]+ hashfull [0-9]+ pv(( [a-h][1-8][a-h][1-8][qrbn]?)+)");
    struct Shown {
        int depth, rank;
        long score;  // mates far above any other score, the nearest highest
        bool bound;
        std::vector<std::string> pv;
    };
    std::vector<Shown> shown;
    for (std::size_t i = 1; i + 2 < lines.size(); ++i) {
        std::smatch m;
        ASSERT_TRUE(std::regex_match(lines[i], m, info)) << lines[i];
        const long mate = m[5].matched ? std::stol(m[5]) : 0;
        const long score = m[4].matched ? std::stol(m[4]) : mate > 0 ? 1000000 - mate : -1000000 - mate;
        const std::vector<std::string> pv = [&] {
            std::vector<std::string> words;
            std::istringstream in(m[7].str());
            for (std::string w; in >> w;) words.push_back(w);
            return words;
        }();
        shown.push_back(Shown{std::stoi(m[1]), std::stoi(m[2]), score, m[6].matched, pv});
    }
    EXPECT_EQ(lines[lines.size() - 2].rfind("info nodes ", 0), 0u);
    // The iterations' sets: the last line of each is ranked c.lines.
    int iterations = 0;
    const Shown* first = nullptr;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        if (shown[i].rank != c.lines) {
            EXPECT_LT(shown[i].rank, c.lines);
            continue;
        }
        ++iterations;
        ASSERT_GE(i + 1, static_cast<std::size_t>(c.lines));
        const std::size_t start = i + 1 - static_cast<std::size_t>(c.lines);
        std::vector<std::string> moves;
        for (int k = 0; k < c.lines; ++k) {
            const Shown& s = shown[start + static_cast<std::size_t>(k)];
            EXPECT_EQ(s.depth, iterations);
            EXPECT_EQ(s.rank, k + 1);
            EXPECT_FALSE(s.bound);
            if (k > 0) {
                EXPECT_LE(s.score, shown[start + static_cast<std::size_t>(k) - 1].score) << s.depth;
            }
            EXPECT_EQ(std::find(moves.begin(), moves.end(), s.pv[0]), moves.end()) << s.pv[0];
            if (*c.searchMoves != 0) {
                EXPECT_NE(std::string(c.searchMoves).find(" " + s.pv[0]), std::string::npos) << s.pv[0];
            }
            moves.push_back(s.pv[0]);
        }
        first = &shown[start];
    }
    EXPECT_EQ(iterations, c.depth);
    ASSERT_NE(first, nullptr);
    const std::string expected =
        "bestmove " + first->pv[0] + (first->pv.size() > 1 ? " ponder " + first->pv[1] : std::string());
    EXPECT_EQ(lines.back(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UciSessionMultiPV,
    ::testing::Values(MultiPVCase{"StartPosition", "setoption name OwnBook value false\nposition startpos", "", 6, 3},
                      MultiPVCase{"Tactical",
                                  "position fen r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
                                  "", 5, 3},
                      // Black to move, its best first.
                      MultiPVCase{"BlackToMove", "setoption name OwnBook value false\nposition startpos moves e2e4", "",
                                  5, 3},
                      // Two legal moves: two lines, for all the three asked for.
                      MultiPVCase{"TwoLegalMoves", "position fen 7k/8/8/8/8/8/8/K6q w - - 0 1", "", 4, 2},
                      // searchmoves narrows the lines to the moves given.
                      MultiPVCase{"SearchMoves", "position fen 7k/8/8/8/8/8/8/KR6 w - - 0 1", " searchmoves b1b7 a1a2",
                                  4, 2}),
    [](const ::testing::TestParamInfo<MultiPVCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tarvolen::testing
