/*
 * Renders the position as eight text rows and a file-letter footer, shared by the console display
 * and the log. PieceLetter maps each board code to a letter whose case depends on the position's
 * Flipped flag. When Flipped is 1, the rank numbers and the file letters run in reverse.
 */
#include "frontend/BoardDisplay.h"

#include <string_view>

#include "frontend/XboardFrontEnd.h"

namespace tarvolen {

namespace {
// Letter of each piece code when the top side is Black (Flipped 0); the case
// is exchanged when it is White.  Codes without a letter add nothing.
char PieceLetter(PieceCode code, std::uint8_t flipped) {
    static constexpr std::string_view topLetters = " pnbrqk";  // codes 1..6
    char letter;
    if (code >= 1 && code <= 6) {
        letter = topLetters[code];
    } else if (code >= 11 && code <= 16) {
        // Codes 11..16 reuse the same letters in upper case: code 12 gives 'n', then 'N'.
        letter = static_cast<char>(topLetters[code - 10] - 'a' + 'A');
    } else if (code == Empty) {
        return '.';
    } else {
        return '\0';
    }
    // When flipped, the case is exchanged.
    if (flipped == 1) letter = (letter >= 'a') ? static_cast<char>(letter - 'a' + 'A') : static_cast<char>(letter - 'A' + 'a');
    return letter;
}
}  // namespace

ShortText BoardRowText(const Position& pos, int row) {
    ShortText text;
    for (int column = 0; column < 8; ++column) {
        const char letter = PieceLetter(pos.GameBoard[SquareAt(row, column)], pos.Flipped);
        // Codes with no letter add nothing, so such a row comes out shorter.
        if (letter != '\0') text.append(letter).append(' ');
    }
    text.append(' ');
    // Row 0 is labelled 8 unflipped and 1 flipped.
    text.appendNumber(pos.Flipped == 0 ? 8 - row : row + 1);
    return text;
}

std::string_view BoardFooterText(const Position& pos) {
    return pos.Flipped == 0 ? "a b c d e f g h" : "h g f e d c b a";
}

void XboardFrontEnd::ShowBoard() {
    out.line("");
    for (int row = 0; row < 8; ++row) out.line(BoardRowText(game.position(), row).view());
    out.line("");
    out.line(BoardFooterText(game.position()));
    out.line("");
}

void XboardFrontEnd::LogBoard() {
    out.log("");
    for (int row = 0; row < 8; ++row) out.log(BoardRowText(game.position(), row).view());
    out.log("");
    out.log(BoardFooterText(game.position()));
    out.log("");
}

}  // namespace tarvolen
