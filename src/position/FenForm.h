// The form of a position text in Forsyth-Edwards notation, checked before it
// is read: what a GUI sends must name every square, so that a truncated or
// garbled text is refused instead of being read as some other position.
#pragma once

#include <string_view>

namespace tarvolen {

// Empty when 'fen' has the form of a FEN: eight ranks of pieces and empty
// counts adding up to eight squares each, separated by '/'; the side to move
// (w or b); the castling field (- or K, Q, k, q, each at most once); the
// en-passant field (- or a square on the third or sixth rank); and, when
// present, the half-move clock and the move number.  Fields are separated by
// blanks.  Otherwise a short text saying what is wrong.
std::string_view FenFormFault(std::string_view fen);

}  // namespace tarvolen
