// The engine's options in one table: name, kind, range, choices, the value
// the engine has now and what setting it does.  The UCI front end lists the
// options from it and hands "setoption" to it; the xboard front end and the
// configuration file set the options they know through it; a test checks
// the README's list against it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace tarvolen {

class Engine;

enum class OptionKind : std::uint8_t { Spin, Check, Combo, Button, String };

// What setting an option came to, with the words for the user (empty when
// there is nothing to say).
struct OptionResult {
    enum class Status : std::uint8_t {
        Done,      // set (the message, if any, tells how)
        Refused,   // not a value of the option: the old value kept
        NoMemory,  // the memory for it cannot be had: the old value kept
        Unknown,   // no option of that name
        Fatal,     // the engine lost a table it cannot go on without
    };
    Status status = Status::Done;
    std::string message;
    bool ok() const { return status == Status::Done; }
};

// A value already checked against its option's kind, range and choices.
struct OptionValue {
    std::int64_t number = 0;  // Spin
    bool on = false;          // Check
    int choice = 0;           // Combo: index into the row's choices
    std::string_view text;    // String (and every kind: the value as given)
};

inline constexpr std::size_t MaxOptionChoices = 4;

struct OptionRow {
    std::string_view name;
    OptionKind kind;
    std::int64_t min = 0;  // Spin
    std::int64_t max = 0;
    std::string_view unit{};  // Spin: shown after the range in a refusal (" MB")
    std::array<std::string_view, MaxOptionChoices> choices{};  // Combo
    // The value the engine has now, as the option's text: what the UCI
    // front end announces as the default.
    std::string (*current)(const Engine&) = nullptr;
    OptionResult (*set)(Engine&, const OptionValue&) = nullptr;
};

// Every option, in the order the UCI front end lists them.
std::span<const OptionRow> EngineOptions();

// The row of that name (compared without regard to case), or nullptr.
const OptionRow* FindOption(std::string_view name);

// Whether two words are the same without regard to case.
bool SameWords(std::string_view a, std::string_view b);

// The UCI line that announces a row: "option name ... type ...".
std::string UciOptionLine(const OptionRow& row, const Engine& engine);

// What xboard's "feature option=" announces of a row, inside the quotes:
// "NAME -spin VALUE MIN MAX", "NAME -check 0|1", "NAME -combo *A /// B",
// "NAME -button", "NAME -string VALUE".
std::string XboardOptionText(const OptionRow& row, const Engine& engine);

}  // namespace tarvolen
