/*
 * Holds the table of engine options, the handlers that apply each one to the Engine, the
 * case-blind lookup, and the UCI and xboard renderings of a row. A row's current function reads
 * the engine's live value back as text, and both announcements give that text as the default. A
 * row's set function receives a value already checked against the row's kind, range and choices.
 * Hash resizes the strong search's table before the classic one. UCI_LimitStrength and UCI_Elo
 * share one helper, and each passes along the other's stored value.
 */
#include "frontend/Options.h"

#include <algorithm>
#include <cctype>

#include "frontend/Engine.h"
#include "search/Strength.h"

namespace tarvolen {

namespace {

// The classic search's table, as the configuration file allows it: 4 to 64
// MB of 125000 entries each, of which the pawn table keeps one MB.  The
// strong search's table takes any size from 1 MB on that the memory allows.
constexpr std::int64_t MinClassicHashMegabytes = 4;
// The clamp to this range applies to the classic table only; the strong table is sized to the
// request exactly.
constexpr std::int64_t MaxClassicHashMegabytes = 64;
constexpr std::int32_t EntriesPerMegabyte = 125000;
constexpr std::int32_t PawnTableEntries = 125000;

// What EvalFile names the network built into the program.
constexpr std::string_view BuiltInNetworkName = "built-in";

using Status = OptionResult::Status;

// XboardOptionText tests a Check row's current text against "true", so Check rows must report
// through this function.
std::string OnOff(bool on) { return on ? "true" : "false"; }

// The first line of a text (a network's description may have several).
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

// On success returns Done, with a note when the classic size had to be clamped; NoMemory keeps the
// old sizes, and Fatal means the classic table could not be restored either.
OptionResult SetHash(Engine& e, const OptionValue& v) {
    const std::int64_t megabytes = v.number;
    // The strong search's table takes the size asked for; the classic
    // search's keeps to its own range.
    const auto resized = e.driver.SetStrongTableMegabytes(static_cast<std::size_t>(megabytes));
    // A failure here returns before the classic table is touched.
    if (resized != strong::TranspositionTable::Resized::Done)
        return {Status::NoMemory,
                (resized == strong::TranspositionTable::Resized::TooLarge
                     ? "Hash " + std::to_string(megabytes) + " MB is more than this machine's memory allows"
                     : "not enough memory for " + std::to_string(megabytes) + " MB") +
                    "; the table keeps its size"};
    OptionResult result;
    // A request of 100 MB becomes 64 and one of 1 MB becomes 4, and the status stays Done with the
    // message attached.
    const std::int64_t clamped = std::clamp(megabytes, MinClassicHashMegabytes, MaxClassicHashMegabytes);
    if (clamped != megabytes)
        result.message = "the classic search's table takes " + std::to_string(clamped) + " MB (it takes " +
                         std::to_string(MinClassicHashMegabytes) + " to " + std::to_string(MaxClassicHashMegabytes) +
                         ")";
    // 16 MB gives 16 * 125000 - 125000 = 1875000 entries, and the Hash row's current turns that
    // back into (1875000 + 125000) / 125000 = 16.
    const std::int32_t entries = static_cast<std::int32_t>(clamped) * EntriesPerMegabyte - PawnTableEntries;
    // If the new size cannot be had, the old entry count is allocated again; a second failure is
    // Fatal, and the UCI front end quits on it.
    if (!e.hash.allocate(entries)) {
        const std::string message = "not enough memory for " + std::to_string(clamped) + " MB; the table keeps its size";
        if (!e.hash.allocate(e.settings.HashEntries)) return {Status::Fatal, message};
        return {Status::NoMemory, message};
    }
    // Settings and the game's key table change only after the allocation has succeeded, so both
    // agree with the table's real size.
    e.settings.HashEntries = entries;
    e.game.SetKeyTableSize(entries);
    return result;
}

OptionResult SetThreads(Engine& e, const OptionValue& v) {
    if (!e.driver.SetStrongThreads(static_cast<int>(v.number)))
        return {Status::NoMemory, "not enough memory for " + std::to_string(v.number) + " threads; the search keeps " +
                                      std::to_string(e.driver.StrongThreads())};
    return {};
}

OptionResult SetEvalFile(Engine& e, const OptionValue& v) {
    const std::string_view value = v.text;
    // An empty value, "<empty>" or "built-in" in any case selects the built-in network, so the
    // name Hash's current reports can be set back.
    if (value.empty() || value == "<empty>" || SameWords(value, BuiltInNetworkName)) {
        e.driver.UseBuiltInStrongNetwork();
        return {};
    }
    const std::string path(value);
    const nnue::ReadResult read = e.driver.LoadStrongNetwork(path);
    // On a refused file the loaded network stays and the reader's reason is passed on.
    if (!read.ok) return {Status::Refused, "refused EvalFile " + path + ": " + read.reason + "; the network stays"};
    return {Status::Done, "EvalFile " + path + " loaded: " + FirstLine(e.driver.StrongNetwork().description())};
}

// The strength limit on or off and its Elo: the figures they come to, a
// new seed for the evaluation's offsets when the limit comes on, and what
// it now means when it is on.
OptionResult SetStrength(Engine& e, bool limit, std::int64_t elo) {
    // Reading the old flag first means a new noise seed is drawn only when the limit goes from off
    // to on, not on every Elo change.
    const bool wasOn = e.settings.LimitStrength;
    e.settings.LimitStrength = limit;
    e.settings.StrengthElo = static_cast<std::int16_t>(elo);
    // Applied before the early return, so turning the limit off takes effect too.
    ApplyStrength(e.settings);
    if (!limit) return {};
    if (!wasOn) e.driver.DrawNoiseSeed();
    const Strength strength = StrengthFor(e.settings.StrengthElo);
    std::string text = "strength limited to " + std::to_string(strength.elo) + " Elo: " +
                       std::to_string(strength.nodes) + " nodes a move, ";
    text += strength.evalNoise > 0 ? "evaluation varied by up to " + std::to_string(strength.evalNoise) + " cp"
                                   : "evaluation not varied";
    return {Status::Done, text};
}

// The order must match the Style row's choices, because v.choice indexes this array and current
// maps back by position.
constexpr std::array<std::uint8_t, 3> Styles{NormalStyle, DoubleStyle, TripleStyle};

// Rows are listed in this order, and FindOption takes the first case-blind match, so names must
// differ by more than case.
const OptionRow Rows[] = {
    {.name = "Hash",
     .kind = OptionKind::Spin,
     .min = 1,
     .max = static_cast<std::int64_t>(strong::TranspositionTable::MaxMegabytes),
     .unit = " MB",
     .current = [](const Engine& e) {
         return std::to_string((e.settings.HashEntries + PawnTableEntries) / EntriesPerMegabyte);
     },
     .set = SetHash},
    {.name = "Threads",
     .kind = OptionKind::Spin,
     .min = 1,
     .max = strong::StrongSearch::MaxThreads,
     .current = [](const Engine& e) { return std::to_string(e.driver.StrongThreads()); },
     .set = SetThreads},
    {.name = "Clear Hash",
     .kind = OptionKind::Button,
     .set = [](Engine& e, const OptionValue&) {
         // A Button has no current, and neither renderer calls current for Buttons.
         e.driver.ClearTables();
         return OptionResult{};
     }},
    {.name = "OwnBook",
     .kind = OptionKind::Check,
     .current = [](const Engine& e) { return OnOff(e.ownBook); },
     .set = [](Engine& e, const OptionValue& v) {
         e.ownBook = v.on;
         return OptionResult{};
     }},
    {.name = "Ponder",
     .kind = OptionKind::Check,
     .current = [](const Engine& e) { return OnOff(e.ponder); },
     .set = [](Engine& e, const OptionValue& v) {
         e.ponder = v.on;
         return OptionResult{};
     }},
    {.name = "Style",
     .kind = OptionKind::Combo,
     .choices = {"Normal", "Speculative", "Very speculative"},
     .current = [](const Engine& e) {
         const auto at = std::find(Styles.begin(), Styles.end(), e.settings.SpeculativeStyle);
         static constexpr std::array<std::string_view, 3> names{"Normal", "Speculative", "Very speculative"};
         // A style value missing from Styles is reported as Normal.
         return std::string(names[at == Styles.end() ? 0 : static_cast<std::size_t>(at - Styles.begin())]);
     },
     .set = [](Engine& e, const OptionValue& v) {
         e.settings.SpeculativeStyle = Styles[static_cast<std::size_t>(v.choice)];
         return OptionResult{};
     }},
    {.name = "Vary Moves",
     .kind = OptionKind::Check,
     .current = [](const Engine& e) { return OnOff(e.settings.VaryMoves); },
     .set = [](Engine& e, const OptionValue& v) {
         e.settings.VaryMoves = v.on;
         return OptionResult{};
     }},
    {.name = "Search",
     .kind = OptionKind::Combo,
     .choices = {"Classic", "Strong"},
     .current = [](const Engine& e) {
         return std::string(e.settings.Search == SearchKind::Strong ? "Strong" : "Classic");
     },
     .set = [](Engine& e, const OptionValue& v) {
         // Choice 1 selects Strong, and any other index selects Classic.
         e.settings.Search = v.choice == 1 ? SearchKind::Strong : SearchKind::Classic;
         return OptionResult{};
     }},
    {.name = "Evaluation",
     .kind = OptionKind::Combo,
     .choices = {"Classic", "Network"},
     .current = [](const Engine& e) {
         return std::string(e.settings.StrongEvaluation == StrongEval::Network ? "Network" : "Classic");
     },
     .set = [](Engine& e, const OptionValue& v) {
         // The strong search's evaluation (the classic search keeps its
         // own); the table's static scores belong to one evaluation.
         const StrongEval evaluation = v.choice == 1 ? StrongEval::Network : StrongEval::Classic;
         // The table is cleared only on an actual change, so a GUI resending the same choice keeps
         // the table.
         if (evaluation != e.settings.StrongEvaluation) {
             e.settings.StrongEvaluation = evaluation;
             e.driver.ClearStrongTable();
         }
         return OptionResult{};
     }},
    {.name = "EvalFile",
     .kind = OptionKind::String,
     // The network in use: the built-in one, or the file the configuration
     // named (a GUI that sends every default loads it again).
     .current = [](const Engine& e) {
         const std::string& path = e.driver.StrongNetworkPath();
         // An empty path is shown as the built-in name.
         return path.empty() ? std::string(BuiltInNetworkName) : path;
     },
     .set = SetEvalFile},
    {.name = "MultiPV",
     .kind = OptionKind::Spin,
     .min = 1,
     .max = MaxMultiPV,
     .current = [](const Engine& e) { return std::to_string(e.settings.MultiPV); },
     .set = [](Engine& e, const OptionValue& v) {
         // The strong search's root lines; the classic search shows one.
         e.settings.MultiPV = static_cast<std::uint16_t>(v.number);
         return OptionResult{};
     }},
    {.name = "UCI_LimitStrength",
     .kind = OptionKind::Check,
     .current = [](const Engine& e) { return OnOff(e.settings.LimitStrength); },
     .set = [](Engine& e, const OptionValue& v) { return SetStrength(e, v.on, e.settings.StrengthElo); }},
    {.name = "UCI_Elo",
     .kind = OptionKind::Spin,
     .min = MinElo,
     .max = MaxElo,
     .current = [](const Engine& e) { return std::to_string(e.settings.StrengthElo); },
     .set = [](Engine& e, const OptionValue& v) { return SetStrength(e, e.settings.LimitStrength, v.number); }},
};

}  // namespace

// A view of the static table, valid for the program's whole run.
std::span<const OptionRow> EngineOptions() { return Rows; }

bool SameWords(std::string_view a, std::string_view b) {
    // Unequal lengths differ at once; each char is cast to unsigned char before tolower, which is
    // required for non-ASCII bytes.
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

const OptionRow* FindOption(std::string_view name) {
    // A linear scan over the rows.
    for (const OptionRow& row : Rows)
        if (SameWords(row.name, name)) return &row;
    return nullptr;
}

// A Spin row yields, for example, "option name Hash type spin default 16 min 1 max" followed by
// the table's maximum.
std::string UciOptionLine(const OptionRow& row, const Engine& engine) {
    std::string line = "option name " + std::string(row.name) + " type ";
    switch (row.kind) {
    case OptionKind::Spin:
        return line + "spin default " + row.current(engine) + " min " + std::to_string(row.min) + " max " +
               std::to_string(row.max);
    case OptionKind::Check:
        return line + "check default " + row.current(engine);
    case OptionKind::Combo:
        line += "combo default " + row.current(engine);
        // Choices is a fixed array of four, so rows with fewer choices leave empty slots, and
        // these are skipped.
        for (std::string_view choice : row.choices)
            if (!choice.empty()) line += " var " + std::string(choice);
        return line;
    case OptionKind::Button:
        return line + "button";
    case OptionKind::String:
        return line + "string default " + row.current(engine);
    }
    // Reached only by a kind outside the enum.
    return line;
}

std::string XboardOptionText(const OptionRow& row, const Engine& engine) {
    const std::string name(row.name);
    switch (row.kind) {
    case OptionKind::Spin:
        return name + " -spin " + row.current(engine) + " " + std::to_string(row.min) + " " + std::to_string(row.max);
    case OptionKind::Check:
        // The "true"/"false" text from OnOff becomes xboard's 1 or 0.
        return name + " -check " + (row.current(engine) == "true" ? "1" : "0");
    case OptionKind::Combo: {
        std::string text = name + " -combo";
        const std::string current = row.current(engine);
        bool first = true;
        for (std::string_view choice : row.choices) {
            if (choice.empty()) continue;
            // The first choice gets a leading space and the later ones the separator, with the
            // current choice starred: "Search -combo *Classic /// Strong".
            text += first ? " " : " /// ";
            if (choice == current) text += '*';
            text.append(choice);
            first = false;
        }
        return text;
    }
    case OptionKind::Button:
        return name + " -button";
    case OptionKind::String:
        return name + " -string " + row.current(engine);
    }
    return name;
}

}  // namespace tarvolen
