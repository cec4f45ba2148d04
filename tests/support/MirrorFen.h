// The colour mirror of a position text (FEN), for tests that run every
// case as given and mirrored.
#pragma once

#include <cctype>
#include <string>
#include <string_view>
#include <vector>

namespace tarvolen::testing {

// The colour-mirrored FEN: ranks reversed, colours and side to move
// exchanged, the castling rights of each colour given to the other, the
// en-passant square moved to the other side (rank 3 <-> 6).  The move
// counters, when given, stay as they are.  Same number of move paths of
// every length as the position given.
inline std::string MirrorFen(std::string_view fen) {
    auto swapCase = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return static_cast<char>(std::isupper(u) ? std::tolower(u) : std::toupper(u));
    };
    std::vector<std::string> fields;
    std::string field;
    for (char c : fen) {
        if (c == ' ') {
            if (!field.empty()) fields.push_back(field);
            field.clear();
        } else {
            field += c;
        }
    }
    if (!field.empty()) fields.push_back(field);
    if (fields.empty()) return {};

    std::vector<std::string> ranks;
    std::string rank;
    for (char c : fields[0]) {
        if (c == '/') {
            ranks.push_back(rank);
            rank.clear();
        } else {
            rank += swapCase(c);
        }
    }
    ranks.push_back(rank);
    std::string out;
    for (auto it = ranks.rbegin(); it != ranks.rend(); ++it) {
        if (!out.empty()) out += '/';
        out += *it;
    }

    out += fields.size() > 1 && fields[1] == "b" ? " w " : " b ";

    const std::string castle = fields.size() > 2 ? fields[2] : "-";
    std::string swapped;
    for (char c : std::string_view("KQkq"))
        if (castle.find(swapCase(c)) != std::string::npos) swapped += c;
    out += swapped.empty() ? "-" : swapped;

    std::string ep = fields.size() > 3 ? fields[3] : "-";
    if (ep.size() == 2) ep[1] = ep[1] == '3' ? '6' : ep[1] == '6' ? '3' : ep[1];
    out += " " + ep;

    for (std::size_t i = 4; i < fields.size(); ++i) out += " " + fields[i];
    return out;
}

// A move in coordinates ("e2e4", "b7b8q") as it reads on the mirrored
// board: the files stay, the ranks turn round.
inline std::string MirrorMove(std::string_view move) {
    std::string out(move);
    for (std::size_t i = 1; i < out.size() && i <= 3; i += 2)
        if (out[i] >= '1' && out[i] <= '8') out[i] = static_cast<char>('1' + '8' - out[i]);
    return out;
}

}  // namespace tarvolen::testing
