// Making and taking back moves on SearchBoard.
//
// A move at ply p reads the state of ply p and writes castling rights,
// en-passant column and king squares of ply p + 1.  Taking back is done by
// copying: SavePosition keeps the 64 playing squares of a ply, RestorePosition
// puts them all back, UnmakeMove only the squares one move touched.
#pragma once

#include <cstdint>

#include "position/Position.h"
#include "position/Side.h"

namespace tarvolen {

// SearchBoard := GameBoard on the 64 playing squares (the frame is left alone).
void CopyGameToSearch(Position& pos);

// The backup of 'ply' := the playing squares of SearchBoard, and back.
void SavePosition(Position& pos, std::uint8_t ply);
void RestorePosition(Position& pos, std::uint8_t ply);

// Plays the move of 'slot' at 'ply' on SearchBoard; the piece on its
// from-square decides the side.  Before the first make at ply 1 the caller
// copies CastleRights[0] and EpFile[0] to ply 1.
void MakeMove(Position& pos, std::uint8_t slot, std::uint8_t ply);

// The ply after 'ply' starts with its castling rights and king squares and
// no en passant: what a null move leaves, and where a move starts before it
// changes what it changes.
inline void CarryPlyState(Position& pos, int ply) {
    const int next = ply + 1;
    pos.CastleRights[next] = pos.CastleRights[ply];
    pos.EpFile[next] = NoEnPassant;
    pos.TopKingSquare[next] = pos.TopKingSquare[ply];
    pos.BottomKingSquare[next] = pos.BottomKingSquare[ply];
}

// MakeMove for a caller that knows the move is one of side S (the piece on
// its from-square is S's): the same result without asking the board whose
// move it is.
template <Side S>
void MakeMoveOf(Position& pos, std::uint8_t slot, std::uint8_t ply);

// Undoes MakeMove(slot, ply); SavePosition(ply) must have been called on the
// position the move was made from.
void UnmakeMove(Position& pos, std::uint8_t slot, std::uint8_t ply);

}  // namespace tarvolen
