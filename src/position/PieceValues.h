// Material values by piece code, from the top side's point of view: a pawn is
// 100, bottom pieces count negative, Empty and Border nothing.  The tenths
// serve the capture ordering, where the mover's value breaks ties between
// captures of the same victim (the cheaper attacker first).
#pragma once

#include <array>
#include <cstdint>

#include "position/Position.h"

namespace tarvolen {

inline constexpr int PieceValueEntries = 21;  // piece codes 0..20

inline constexpr std::array<std::int16_t, PieceValueEntries> PieceValue = [] {
    std::array<std::int16_t, PieceValueEntries> v{};
    constexpr std::array<std::int16_t, 6> top{100, 305, 310, 480, 960, 5000};
    for (int i = 0; i < 6; ++i) {
        v[TopPawn + i] = top[i];
        v[BottomPawn + i] = static_cast<std::int16_t>(-top[i]);
    }
    return v;
}();

// PieceValue / 10, truncated toward zero (as C++ division does).
inline constexpr std::array<std::int16_t, PieceValueEntries> PieceValueTenth = [] {
    std::array<std::int16_t, PieceValueEntries> v{};
    for (int c = 0; c < PieceValueEntries; ++c) v[c] = static_cast<std::int16_t>(PieceValue[c] / 10);
    return v;
}();

}  // namespace tarvolen
