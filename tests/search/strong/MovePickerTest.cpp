// The strong search's picker: the bands of its order (the table's move,
// the captures that win or hold material by victim and taker, the killers
// and the counter move, the quiet moves by history, the captures that lose,
// the under-promotions), the moves it hands out in check, and the lists of
// the quiescence search; and its evasion filter, which turns away only
// illegal moves, and most of them.  Every ordering case runs on the
// position given and on its colour mirror, so both sides' pickers are seen.
#include "search/strong/MovePicker.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "position/MakeMove.h"
#include "position/PositionFixture.h"

namespace tarvolen::strong {
namespace {

using testing::FromFen;

// Every pseudo-legal move of the side to move at ply 1: (legal, let through).
struct Counts {
    int legal = 0;
    int passed = 0;
    int illegalTurnedAway = 0;
    int legalTurnedAway = 0;
};

template <Side S>
Counts Filter(Position& pos) {
    const int king = (pos.*SideTraits<S>::KingSquare)[1];
    const EvasionFilter<S> filter(pos.SearchBoard, king);
    PlySlots list(pos.Moves, 1);
    const int n = ScanMoves<S, ScanKind::AllMoves>(pos, list, 1);
    Counts c;
    for (int i = 0; i < n; ++i) {
        const int from = list.from(i), to = list.to(i);
        const bool passed = filter.MayEvade(pos.SearchBoard, from, to);
        list.promotion(i) = SideTraits<S>::DefaultPromotion;
        SavePosition(pos, 1);
        MakeMove(pos, static_cast<std::uint8_t>(i), 1);
        const bool legal = AttackedBy<Opposite(S)>(pos.SearchBoard, (pos.*SideTraits<S>::KingSquare)[2]) == 0;
        UnmakeMove(pos, static_cast<std::uint8_t>(i), 1);
        c.legal += legal;
        c.passed += passed;
        c.legalTurnedAway += legal && !passed;
        c.illegalTurnedAway += !legal && !passed;
    }
    return c;
}

TEST(EvasionFilter, TurnsAwayOnlyIllegalMoves) {
    struct Case {
        const char* fen;
        int legal;  // the evasions of the position
    };
    const Case cases[] = {
        {"4k3/8/8/8/1b6/8/8/R3K2R w KQ - 0 1", 4},      // a bishop's check: the king steps aside
        {"4k3/8/8/8/1b6/8/8/R2QK2R w KQ - 0 1", 4},     // ... or the queen blocks on d2
        {"4k3/8/8/8/8/5n2/8/R3K2R w KQ - 0 1", 4},      // a knight's check: no block
        {"4k3/8/8/8/8/8/3p4/R3K2R w KQ - 0 1", 5},      // a pawn's check, taken by the king
        {"4k3/8/8/8/1b6/8/8/R3K1r1 w Q - 0 1", 2},      // double check: king moves only
        {"4k3/8/8/8/4r3/8/4B3/4K3 w - - 0 1", 4},       // a pinned bishop passes the filter, fails the move
        {"8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", 9},       // en passant takes the checking pawn
    };
    for (const Case& c : cases) {
        auto pos = FromFen(c.fen);
        const bool whiteTop = pos->Flipped == 1;
        const bool top = (pos->SideToMove == 0) == whiteTop;
        const Counts got = top ? Filter<Side::Top>(*pos) : Filter<Side::Bottom>(*pos);
        EXPECT_EQ(got.legal, c.legal) << c.fen;
        EXPECT_EQ(got.legalTurnedAway, 0) << c.fen;
    }
}

TEST(EvasionFilter, LetsFewIllegalMovesThroughAgainstACheck) {
    // White's queen, rooks and knights could go anywhere; against the
    // rook's check on the e-file only blocks, the capture and king steps pass.
    auto pos = FromFen("4k3/8/8/8/4r3/8/1N4N1/R2QK2R w - - 0 1");
    const Counts got = Filter<Side::Bottom>(*pos);
    EXPECT_EQ(got.legalTurnedAway, 0);
    EXPECT_LE(got.passed, got.legal + 2);
    EXPECT_GE(got.illegalTurnedAway, 20);
}

// ---------------------------------------------------------------------------
// The picker's order

using testing::MirrorFen;
using testing::MirrorMove;
using testing::SquareOf;

// The real name of an internal square on a board that is not turned.
std::string SquareName(int square) {
    const int index = square - 21;
    return {static_cast<char>('a' + index % 10), static_cast<char>('8' - index / 10)};
}

// A list slot's move in coordinates, with the promotion's letter.
template <Side S>
std::string MoveText(const Position& pos, int slot, int ply) {
    const int from = pos.Moves.from(slot, ply), to = pos.Moves.to(slot, ply);
    std::string text = SquareName(from) + SquareName(to);
    if (IsPromotionMove<S>(pos.SearchBoard, from, to)) text += "-pnbrqk"[pos.Moves.promotion(slot, ply) % 10];
    return text;
}

MovePair Named(std::string_view move) {
    return MovePair{static_cast<std::uint8_t>(SquareOf(0, move.substr(0, 2))),
                    static_cast<std::uint8_t>(SquareOf(0, move.substr(2, 2)))};
}

struct Handed {
    std::string move;
    int score;
};

template <Side S>
std::vector<Handed> HandOut(Position& pos, MovePicker<S>& picker) {
    std::vector<Handed> out;
    for (int n = picker.Next(); n >= 0; n = picker.Next()) out.push_back(Handed{MoveText<S>(pos, n, 1), picker.Score()});
    return out;
}

// Every pseudo-legal move of the side to move at ply 1, and the legal ones.
template <Side S>
std::set<std::string> Generated(Position& pos, bool legalOnly) {
    std::set<std::string> moves;
    const std::uint8_t last = GenerateMoves<S>(pos, OrderingHints{}, 1);
    if (last == tarvolen::NoMoves) return moves;
    SavePosition(pos, 1);
    for (int i = 0; i <= last; ++i) {
        const std::string text = MoveText<S>(pos, i, 1);
        MakeMove(pos, static_cast<std::uint8_t>(i), 1);
        if (!legalOnly || AttackedBy<Opposite(S)>(pos.SearchBoard, (pos.*SideTraits<S>::KingSquare)[2]) == 0)
            moves.insert(text);
        UnmakeMove(pos, static_cast<std::uint8_t>(i), 1);
    }
    return moves;
}

std::set<std::string> Generated(const std::string& fen, bool legalOnly) {
    auto pos = FromFen(fen);
    return pos->topToMove() ? Generated<Side::Top>(*pos, legalOnly) : Generated<Side::Bottom>(*pos, legalOnly);
}

// The moves come out in the groups given, one group after the other, in
// any order within a group; "*" stands for every move no group names.
// Each move comes out once, and the scores never rise.
void ExpectGroups(const std::vector<Handed>& out, const std::vector<std::vector<std::string>>& groups,
                  const std::string& where) {
    int rest = -1;
    std::vector<std::pair<std::string, int>> named;
    for (int g = 0; g < static_cast<int>(groups.size()); ++g)
        for (const std::string& m : groups[static_cast<std::size_t>(g)]) {
            if (m == "*")
                rest = g;
            else
                named.emplace_back(m, g);
        }
    std::set<std::string> seen;
    int group = 0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::string& m = out[i].move;
        EXPECT_TRUE(seen.insert(m).second) << where << ": " << m << " twice";
        const auto it = std::find_if(named.begin(), named.end(), [&](const auto& n) { return n.first == m; });
        const int g = it != named.end() ? it->second : rest;
        ASSERT_GE(g, 0) << where << ": " << m << " is in no group";
        EXPECT_GE(g, group) << where << ": " << m << " (move " << i << ") comes too late";
        group = std::max(group, g);
        if (i > 0) {
            EXPECT_LE(out[i].score, out[i - 1].score) << where << ": " << m;
        }
    }
    for (const auto& entry : named) EXPECT_EQ(seen.count(entry.first), 1u) << where << ": " << entry.first << " never came out";
}

// Black's rook has just gone to d5; White has all kinds of moves: a
// capture that promotes, a promotion, a rook taken by a pawn and by a rook,
// a knight taken by a bishop that wins by exchange (after gxf6 Qxf6) and
// by a queen that loses (gxf6 and the queen is gone), quiet moves and six
// under-promotions.
constexpr const char* Bands = "r5k1/1P4p1/5n2/3r4/4P2Q/8/1B6/3R2K1 w - - 0 1";

struct OrderCase {
    const char* name;
    const char* tableMove;  // nullptr: none
    bool learned;           // the history below was taught
    bool useExchange;
    bool useHistory;
    std::vector<std::vector<std::string>> groups;
};

// What the search learnt before (for the side to move): the killers of
// ply 1 are d1d4 and e4e5, the counter move of the rook's move to d5 is
// g1h1, and the histories rank h4h6 (400) over b2c3 (100) over the other
// quiet moves (0) over g1f2 (-400, tried before h4h6 refuted).
void Teach(History& history, int side, const Position& pos, const Continuation& afterRook,
           const std::function<std::string(const char*)>& name) {
    const std::uint16_t g1f2 = static_cast<std::uint16_t>(Named(name("g1f2")).from * 256 + Named(name("g1f2")).to);
    history.RewardQuiet(side, 1, 1, Named(name("g1h1")), afterRook, pos.SearchBoard, nullptr, 0);
    history.RewardQuiet(side, 1, 1, Named(name("e4e5")), Continuation{}, pos.SearchBoard, nullptr, 0);
    history.RewardQuiet(side, 1, 1, Named(name("d1d4")), Continuation{}, pos.SearchBoard, nullptr, 0);
    history.RewardQuiet(side, 6, 20, Named(name("h4h6")), Continuation{}, pos.SearchBoard, &g1f2, 1);
    history.RewardQuiet(side, 7, 10, Named(name("b2c3")), Continuation{}, pos.SearchBoard, nullptr, 0);
}

const std::vector<std::string> Knights{"b7b8n", "b7a8n"};
const std::vector<std::string> BishopsAndRooks{"b7b8b", "b7b8r", "b7a8b", "b7a8r"};

TEST(MovePickerOrder, BandsFromTheTableMoveToTheUnderPromotions) {
    const OrderCase cases[] = {
        {"NothingLearned", nullptr, false, true, true,
         {{"b7a8q"}, {"b7b8q"}, {"e4d5"}, {"d1d5"}, {"b2f6"}, {"*"}, {"h4f6"}, Knights, BishopsAndRooks}},
        {"EveryBand", "h4f6", true, true, true,
         {{"h4f6"}, {"b7a8q"}, {"b7b8q"}, {"e4d5"}, {"d1d5"}, {"b2f6"}, {"d1d4"}, {"e4e5"}, {"g1h1"}, {"h4h6"},
          {"b2c3"}, {"*"}, {"g1f2"}, Knights, BishopsAndRooks}},
        {"QuietTableMove", "g1h2", true, true, true,
         {{"g1h2"}, {"b7a8q"}, {"b7b8q"}, {"e4d5"}, {"d1d5"}, {"b2f6"}, {"d1d4"}, {"e4e5"}, {"g1h1"}, {"h4h6"},
          {"b2c3"}, {"*"}, {"g1f2"}, {"h4f6"}, Knights, BishopsAndRooks}},
        // The table's move names squares only: the queen's promotion is it,
        // the under-promotions stay last.
        {"PromotionTableMove", "b7b8", false, true, true,
         {{"b7b8q"}, {"b7a8q"}, {"e4d5"}, {"d1d5"}, {"b2f6"}, {"*"}, {"h4f6"}, Knights, BishopsAndRooks}},
        // Killers, counter move and histories switched off: every quiet
        // move scores alike.
        {"WithoutHistory", "h4f6", true, true, false,
         {{"h4f6"}, {"b7a8q"}, {"b7b8q"}, {"e4d5"}, {"d1d5"}, {"b2f6"}, {"*"}, Knights, BishopsAndRooks}},
        // Without the exchange every capture is a good one, by victim.
        {"WithoutExchange", nullptr, false, false, true,
         {{"b7a8q"}, {"b7b8q"}, {"e4d5"}, {"d1d5"}, {"b2f6"}, {"h4f6"}, {"*"}, Knights, BishopsAndRooks}},
    };
    for (const OrderCase& c : cases)
        for (const bool mirrored : {false, true}) {
            auto name = [&](const char* m) { return mirrored ? MirrorMove(m) : std::string(m); };
            const std::string fen = mirrored ? MirrorFen(Bands) : std::string(Bands);
            const std::string where = std::string(c.name) + (mirrored ? " mirrored" : "");
            auto pos = FromFen(fen);
            const bool top = pos->topToMove();
            auto history = std::make_unique<History>();
            history->Clear();
            Continuation afterRook;
            afterRook.previousPiece = top ? BottomRook : TopRook;
            afterRook.previousTo = static_cast<Square>(SquareOf(0, name("d5")));
            if (c.learned) Teach(*history, top ? 0 : 1, *pos, afterRook, name);
            OrderingInputs in;
            in.tableMove = c.tableMove != nullptr ? Named(name(c.tableMove)) : NoMove;
            in.useExchange = c.useExchange;
            in.useHistory = c.useHistory;
            in.history = history.get();
            in.continuation = afterRook;
            std::vector<std::vector<std::string>> groups;
            for (const auto& g : c.groups) {
                groups.emplace_back();
                for (const std::string& m : g) groups.back().push_back(m == "*" ? m : name(m.c_str()));
            }
            std::vector<Handed> out;
            if (top) {
                MovePicker<Side::Top> picker(*pos, 1, in);
                EXPECT_FALSE(picker.SideHasNoMove()) << where;
                out = HandOut(*pos, picker);
            } else {
                MovePicker<Side::Bottom> picker(*pos, 1, in);
                EXPECT_FALSE(picker.SideHasNoMove()) << where;
                out = HandOut(*pos, picker);
            }
            ExpectGroups(out, groups, where);
            // Every move of the position, once.
            std::set<std::string> handed;
            for (const Handed& h : out) handed.insert(h.move);
            EXPECT_EQ(handed, Generated(fen, false)) << where;
            EXPECT_EQ(out.size(), handed.size()) << where;
        }
}

// In check the search asks the main picker, or the quiescence search the
// picker of every move, and lets the evasion filter turn moves away: the
// legal moves that come through are exactly the position's, the capture
// of the checker (by the cheapest taker) first.
TEST(MovePickerOrder, InCheckTheLegalEvasionsComeOutCapturesFirst) {
    struct Case {
        const char* fen;
        const char* first;  // nullptr: no capture
        int legal;
    };
    const Case cases[] = {
        {"4k3/8/8/8/1b6/3N4/8/R3K2R w KQ - 0 1", "d3b4", 5},  // a bishop's check: taken, or the king steps aside
        {"8/8/8/2k5/3Pp3/8/8/4K3 b - d3 0 1", "e4d3", 9},      // en passant takes the checker before the king does
        {"4k3/8/8/8/1b6/8/8/R3K1r1 w Q - 0 1", nullptr, 2},    // double check: king moves only
    };
    for (const Case& c : cases)
        for (const bool mirrored : {false, true})
            for (const bool quiescence : {false, true}) {
                const std::string fen = mirrored ? MirrorFen(c.fen) : std::string(c.fen);
                const std::string where = fen + (quiescence ? " quiescence" : " main");
                auto pos = FromFen(fen);
                auto history = std::make_unique<History>();
                history->Clear();
                OrderingInputs in;
                in.history = history.get();
                std::vector<std::string> evasions;
                auto collect = [&](auto& picker, auto side) {
                    constexpr Side S = decltype(side)::value;
                    const EvasionFilter<S> filter(pos->SearchBoard, (pos.get()->*SideTraits<S>::KingSquare)[1]);
                    for (int n = picker.Next(); n >= 0; n = picker.Next()) {
                        const int from = pos->Moves.from(n, 1), to = pos->Moves.to(n, 1);
                        if (!filter.MayEvade(pos->SearchBoard, from, to)) continue;
                        const std::string text = MoveText<S>(*pos, n, 1);
                        MakeMove(*pos, static_cast<std::uint8_t>(n), 1);
                        const bool legal =
                            AttackedBy<Opposite(S)>(pos->SearchBoard, (pos.get()->*SideTraits<S>::KingSquare)[2]) == 0;
                        UnmakeMove(*pos, static_cast<std::uint8_t>(n), 1);
                        if (legal) evasions.push_back(text);
                    }
                };
                SavePosition(*pos, 1);
                if (pos->topToMove()) {
                    using P = MovePicker<Side::Top>;
                    if (quiescence) {
                        P picker(*pos, 1, P::Quiescence::AllMoves);
                        collect(picker, std::integral_constant<Side, Side::Top>{});
                    } else {
                        P picker(*pos, 1, in);
                        collect(picker, std::integral_constant<Side, Side::Top>{});
                    }
                } else {
                    using P = MovePicker<Side::Bottom>;
                    if (quiescence) {
                        P picker(*pos, 1, P::Quiescence::AllMoves);
                        collect(picker, std::integral_constant<Side, Side::Bottom>{});
                    } else {
                        P picker(*pos, 1, in);
                        collect(picker, std::integral_constant<Side, Side::Bottom>{});
                    }
                }
                const std::set<std::string> legal = Generated(fen, true);
                EXPECT_EQ(static_cast<int>(legal.size()), c.legal) << where;
                EXPECT_EQ(std::set<std::string>(evasions.begin(), evasions.end()), legal) << where;
                EXPECT_EQ(evasions.size(), legal.size()) << where;
                if (c.first != nullptr) {
                    ASSERT_FALSE(evasions.empty()) << where;
                    EXPECT_EQ(evasions.front(), mirrored ? MirrorMove(c.first) : std::string(c.first)) << where;
                }
            }
}

template <Side S>
std::vector<Handed> Quiescence(Position& pos, typename MovePicker<S>::Quiescence kind) {
    MovePicker<S> picker(pos, 1, kind);
    return HandOut(pos, picker);
}

// The quiescence search's list without checks: the captures and the
// promotions, every promotion as a queen, the biggest victim first and the
// cheapest taker first among equal victims.
TEST(MovePickerQuiescence, CapturesAndQueenPromotionsByVictimThenTaker) {
    struct Case {
        const char* fen;
        std::vector<std::vector<std::string>> groups;
    };
    const Case cases[] = {
        {Bands, {{"b7a8q"}, {"b7b8q"}, {"e4d5"}, {"d1d5"}, {"b2f6"}, {"h4f6"}}},
        // Two pawns and a knight can take the knight; a pawn, a pawn en
        // passant and the knight the pawn that has just double-stepped.
        {"4k3/8/8/2n1pP2/1P1P4/3N4/8/4K3 w - e6 0 1", {{"b4c5", "d4c5"}, {"d3c5"}, {"d4e5", "f5e6"}, {"d3e5"}}},
        // Nothing to take.
        {"4k3/8/8/8/8/8/8/4K2R w K - 0 1", {}},
    };
    for (const Case& c : cases)
        for (const bool mirrored : {false, true}) {
            const std::string fen = mirrored ? MirrorFen(c.fen) : std::string(c.fen);
            std::vector<std::vector<std::string>> groups;
            for (const auto& g : c.groups) {
                groups.emplace_back();
                for (const std::string& m : g) groups.back().push_back(mirrored ? MirrorMove(m) : m);
            }
            auto pos = FromFen(fen);
            const std::vector<Handed> out =
                pos->topToMove() ? Quiescence<Side::Top>(*pos, MovePicker<Side::Top>::Quiescence::Captures)
                                 : Quiescence<Side::Bottom>(*pos, MovePicker<Side::Bottom>::Quiescence::Captures);
            ExpectGroups(out, groups, fen);
            std::size_t named = 0;
            for (const auto& g : groups) named += g.size();
            EXPECT_EQ(out.size(), named) << fen;
        }
}

// Where the quiescence search looks at checks too: the captures and every
// promotion first, then quiet moves, among them every one that checks and
// none of those that line up with the king neither before nor after.  (The
// line test is cheap and lets some others through: here the bishop's moves
// from b2, whose square the board's numbering puts on a line with g8.)
TEST(MovePickerQuiescence, ForcingMovesAreCapturesPromotionsAndEveryQuietCheck) {
    const std::vector<std::string> capturesAndPromotions{"b7a8q", "b7a8n", "b7a8b", "b7a8r", "b7b8q", "b7b8n", "b7b8b",
                                                         "b7b8r", "e4d5",  "d1d5",  "b2f6",  "h4f6"};
    const std::vector<std::string> neverChecking{"e4e5", "d1c1", "d1b1", "h4h3"};
    for (const bool mirrored : {false, true}) {
        auto name = [&](const std::string& m) { return mirrored ? MirrorMove(m) : m; };
        const std::string fen = mirrored ? MirrorFen(Bands) : std::string(Bands);
        std::vector<std::string> first;
        for (const std::string& m : capturesAndPromotions) first.push_back(name(m));
        auto pos = FromFen(fen);
        const bool top = pos->topToMove();
        const std::vector<Handed> out =
            top ? Quiescence<Side::Top>(*pos, MovePicker<Side::Top>::Quiescence::ForcingMoves)
                : Quiescence<Side::Bottom>(*pos, MovePicker<Side::Bottom>::Quiescence::ForcingMoves);
        ExpectGroups(out, {first, {"*"}}, fen);
        std::set<std::string> handed;
        for (const Handed& h : out) handed.insert(h.move);
        // The quiet moves that check, found by making every move.
        auto board = FromFen(fen);
        const std::uint8_t last = top ? GenerateMoves<Side::Top>(*board, OrderingHints{}, 1)
                                      : GenerateMoves<Side::Bottom>(*board, OrderingHints{}, 1);
        SavePosition(*board, 1);
        int checks = 0;
        for (int i = 0; i <= last; ++i) {
            const std::string text =
                top ? MoveText<Side::Top>(*board, i, 1) : MoveText<Side::Bottom>(*board, i, 1);
            MakeMove(*board, static_cast<std::uint8_t>(i), 1);
            const bool check = top ? AttackedBy<Side::Top>(board->SearchBoard, board->BottomKingSquare[2]) != 0
                                   : AttackedBy<Side::Bottom>(board->SearchBoard, board->TopKingSquare[2]) != 0;
            UnmakeMove(*board, static_cast<std::uint8_t>(i), 1);
            if (check) {
                ++checks;
                EXPECT_EQ(handed.count(text), 1u) << fen << ": the check " << text << " is missing";
            }
        }
        // Qh7+, Qh8+ and the promotions on b8.
        EXPECT_GE(checks, 6) << fen;
        for (const std::string& m : neverChecking) EXPECT_EQ(handed.count(name(m)), 0u) << fen << ": " << name(m);
    }
}

}  // namespace
}  // namespace tarvolen::strong
