/*
 * Checks that a text has the outward form of a FEN before it is read. The text is split at runs of
 * blanks into four to six fields, and each is then tested in field order. The first fault found is
 * returned as a short text, and an empty view means the form is correct.
 */
#include "position/FenForm.h"

#include <array>
#include <cstddef>

namespace tarvolen {
namespace {

constexpr std::string_view PieceLetters = "pnbrqkPNBRQK";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view PlacementFault(std::string_view placement) {
    // Starts at one because the last rank has no closing '/'.
    int ranks = 1;
    int squares = 0;
    for (const char c : placement) {
        if (c == '/') {
            if (squares != 8) return "a rank without eight squares";
            ++ranks;
            squares = 0;
        } else if (c >= '1' && c <= '8') {
            // Digits add that many empty squares, so "44" also fills a rank.
            squares += c - '0';
        } else if (PieceLetters.find(c) != std::string_view::npos) {
            squares += 1;
        } else {
            return "an unknown piece letter";
        }
        // Checked after each character, so "9" or a ninth piece fails before the rank ends.
        if (squares > 8) return "a rank without eight squares";
    }
    // The final rank has no '/' to close it, so its count is tested here.
    if (squares != 8) return "a rank without eight squares";
    if (ranks != 8) return "not eight ranks";
    return {};
}

std::string_view CastlingFault(std::string_view castling) {
    if (castling == "-") return {};
    if (castling.size() > 4) return "a malformed castling field";
    for (std::size_t i = 0; i < castling.size(); ++i) {
        if (std::string_view("KQkq").find(castling[i]) == std::string_view::npos) return "a malformed castling field";
        // Any later copy of the same letter fails, so "KQK" is refused even though it is within
        // four letters.
        if (castling.find(castling[i], i + 1) != std::string_view::npos) return "a malformed castling field";
    }
    return {};
}

bool IsCount(std::string_view field) {
    if (field.empty() || field.size() > 6) return false;
    for (const char c : field)
        if (!IsDigit(c)) return false;
    return true;
}

}  // namespace

std::string_view FenFormFault(std::string_view fen) {
    std::array<std::string_view, 6> fields{};
    std::size_t count = 0;
    std::size_t i = 0;
    while (i < fen.size()) {
        while (i < fen.size() && fen[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < fen.size() && fen[i] != ' ') ++i;
        // A trailing run of blanks leaves no field, so it ends the split instead of adding an
        // empty field.
        if (i == start) break;
        if (count == fields.size()) return "more than six fields";
        fields[count++] = fen.substr(start, i - start);
    }
    if (count < 4) return "fewer than four fields";
    if (const std::string_view fault = PlacementFault(fields[0]); !fault.empty()) return fault;
    if (fields[1] != "w" && fields[1] != "b") return "a side to move other than w or b";
    if (const std::string_view fault = CastlingFault(fields[2]); !fault.empty()) return fault;
    const std::string_view ep = fields[3];
    if (ep != "-" && !(ep.size() == 2 && ep[0] >= 'a' && ep[0] <= 'h' && (ep[1] == '3' || ep[1] == '6')))
        return "a malformed en-passant field";
    // The clock and move-number fields are optional, and only those present are tested.
    for (std::size_t k = 4; k < count; ++k)
        if (!IsCount(fields[k])) return "a malformed move count";
    return {};
}

}  // namespace tarvolen
