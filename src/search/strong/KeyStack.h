// The keys of the positions on the strong search's path, one per ply, with
// the plies since the last capture or pawn move: what the table is probed
// with and what the repetition test compares.
#pragma once

#include <cstdint>

#include "position/Keys.h"
#include "position/Position.h"
#include "position/Side.h"

namespace tarvolen::strong {

class KeyStack {
public:
    // The root at ply 1: the position on the search board with the top side
    // to move, and the game's count of reversible plies.
    void SetRoot(const Position& pos, std::int32_t hashEntries) {
        sums_[1] = BoardKeySums(pos.SearchBoard, pos.Flipped);
        Set(1, KeyFromSums(sums_[1], hashEntries, 1, pos.CastleRights[1], pos.EpFile[1], pos.Flipped));
        reversible_[1] = pos.HalfmoveClock;
    }
    // The key of the node at 'ply', where side S is to move, from the keys
    // of the ply before and the squares the move changed.
    template <Side S>
    void Arrive(const Position& pos, int ply, std::int32_t hashEntries) {
        sums_[ply] = UpdatedKeySums(sums_[ply - 1], pos.SquareBackup.data() + Position::BackupIndex(0, ply - 1),
                                    pos.SearchBoard, pos.Flipped);
        Set(ply, KeyFromSums(sums_[ply], hashEntries, S == Side::Top ? 1 : 0, pos.CastleRights[ply], pos.EpFile[ply],
                             pos.Flipped));
    }
    // The move into 'ply' was a capture or a pawn move (or a null move).
    void NoteMove(int ply, bool irreversible) { reversible_[ply] = irreversible ? 0 : reversible_[ply - 1] + 1; }

    std::uint32_t Key(int ply) const { return key_[ply]; }
    std::uint16_t Lock(int ply) const { return lock_[ply]; }
    std::uint8_t Check(int ply) const { return check_[ply]; }

    // A draw by the fifty-move rule, or a repetition: of a position on the
    // path since the root, or of one the game reached twice before the root.
    template <Side S>
    bool IsDraw(const Position& pos, int ply) const {
        const int reversible = reversible_[ply];
        if (reversible >= 100) return true;
        const std::uint32_t key = key_[ply];
        const std::uint16_t lock = lock_[ply];
        for (int q = ply - 4; q >= 1 && ply - q <= reversible; q -= 2)
            if (key_[q] == key && lock_[q] == lock) return true;
        // Earlier positions of the game can come back only while nothing
        // irreversible has happened on the path.
        if (reversible < ply - 1 + pos.HalfmoveClock) return false;
        int seen = 0;
        // The game's positions with the same side to move: the root's side
        // moved at every second entry before the newest, which is the root.
        for (int k = pos.HalfmoveClock - (S == Side::Top ? 2 : 1); k >= 0; k -= 2)
            if (pos.PositionHistory[k].key == key && pos.PositionHistory[k].lock == lock) ++seen;
        return seen >= 2;
    }

private:
    void Set(int ply, const HashKey& key) {
        key_[ply] = key.key;
        lock_[ply] = key.lock;
        check_[ply] = key.check;
    }

    PlyArray<KeySums> sums_{};
    PlyArray<std::uint32_t> key_{};
    PlyArray<std::uint16_t> lock_{};
    PlyArray<std::uint8_t> check_{};
    PlyArray<int> reversible_{};
};

}  // namespace tarvolen::strong
