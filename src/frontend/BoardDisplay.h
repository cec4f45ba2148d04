// The board as plain text, always seen from the opponent's side of the board,
// with White in upper case whatever the orientation.
#pragma once

#include "position/Position.h"
#include "runtime/Text.h"

namespace tarvolen {

// Line 'row' (0..7) of the diagram: eight two-character cells, a blank and
// the rank label.
ShortText BoardRowText(const Position& pos, int row);
// The file letters under the diagram.
std::string_view BoardFooterText(const Position& pos);

}  // namespace tarvolen
