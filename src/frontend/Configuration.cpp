// The configuration file "TConfig.txt", read once at start-up, and the hash
// table sizing that depends on it.
#include <cctype>
#include <string>

#include "frontend/XboardFrontEnd.h"
#include "search/Strength.h"

namespace tarvolen {

namespace {
// A line is recognised by its first characters exactly: the key in lower case
// at character 1, followed by a blank.
bool HasKey(const ShortText& line, std::string_view key) {
    // Character 0 of the line is never compared. 'ht' matches at characters 1 and 2 with a blank
    // at 3, and a three-letter key matches at 1 to 3 with a blank at 4, so the value starts at 4
    // or 5.
    for (std::size_t i = 0; i < key.size(); ++i)
        if (line.at(i + 1) != key[i]) return false;
    return line.at(key.size() + 1) == ' ';
}

// Only the space counts as blank; a tab is read as part of a value.
bool NonBlank(char c) { return c != ' '; }

// A value of one digit followed by a blank, or two digits followed by a
// blank, starting at 'pos'; longer values are rejected (-1).
int OneOrTwoDigits(const ShortText& line, std::size_t pos) {
    // The three characters decide the result by position alone, without a test for digits.
    // Example: 'rsn 12 ' has 1 and 2 followed by a blank, giving 12; a blank at 'pos' gives -1.
    const char c1 = line.at(pos), c2 = line.at(pos + 1), c3 = line.at(pos + 2);
    if (NonBlank(c1) && !NonBlank(c2)) return DigitValue(c1);
    if (NonBlank(c1) && NonBlank(c2) && !NonBlank(c3)) return DigitValue(c1) * 10 + DigitValue(c2);
    return -1;
}
}  // namespace

void XboardFrontEnd::ReadConfiguration() {
    TextReader config = files_.openForReading(ConfigFileName);
    // Defaults are restored and the generator seeded before the file is looked for, so both happen
    // even when the file is missing.
    settings = Settings{};
    random_.seed(clock_.tickMilliseconds());
    if (!config.isOpen()) {
        // Worded without "not found": xboard drops an engine that prints that at start-up.
        out.line("No configuration-file (TConfig.txt) found!");
        return;
    }
    // Zero marks that no ht line has been read, and PrepareTables turns it into its default. A
    // missing file skips this line and keeps whatever Settings{} holds.
    settings.HashEntries = 0;
    out.line("Reading settings from configuration-file (TConfig.txt)");
    ShortText line;
    // The do-while form means the first line is read and applied even from an empty file.
    do {
        config.readLine(line);
        // Two blanks after the text give a value at the end of the line its closing blank, so 'ht
        // 8' reads as one digit.
        line.appendBlanks(2);
        ApplyConfigurationLine(line);
    } while (!config.atEnd());
    // Which file it was: the working folder's, or one beside the program or
    // in its data folder.
    out.log(std::string("Configuration-file used: ").append(files_.readPathOf(ConfigFileName)));
}

void XboardFrontEnd::ApplyConfigurationLine(const ShortText& line) {
    // This is the value character of the three-letter keys; 'ht' reads its own digits from
    // character 4.
    const char value = line.at(5);
    // The keys are tested one after another without else. HasKey needs the exact letters and the
    // blank, so no two keys match the same line and at most one block acts.
    if (HasKey(line, "ht")) {
        out.line(line.view());
        // Megabytes become entries at 125000 per MB, 8 bytes each as PrepareTables prints, so 'ht
        // 16' gives 2,000,000. A value of three or more digits leaves the count unchanged.
        const char c4 = line.at(4), c5 = line.at(5), c6 = line.at(6);
        if (NonBlank(c4) && !NonBlank(c5)) {
            settings.HashEntries = DigitValue(c4) * 125000;
        } else if (NonBlank(c4) && NonBlank(c5) && !NonBlank(c6)) {
            settings.HashEntries = (DigitValue(c4) * 10 + DigitValue(c5)) * 125000;
        }
    }
    if (HasKey(line, "log")) {
        out.line(line.view());
        // Only '1' turns logging on, and the log file is created at once; any other value leaves
        // logging as it was.
        if (value == '1') {
            settings.LogEnabled = true;
            out.line("Settings changed: Create log-file is turned on.");
            out.createLog();
        }
    }
    if (HasKey(line, "hum")) {
        out.line(line.view());
        if (value == '1') {
            settings.HumanDelay = true;
            out.line("Settings changed: Imitate \"human-behaviour\" is turned on.");
        }
    }
    if (HasKey(line, "spe")) {
        out.line(line.view());
        if (value == '1') core.SetOption("Style", "Speculative");
        if (value == '2') core.SetOption("Style", "Very speculative");
        // The announcement follows settings.SpeculativeStyle after the option calls, so '0' prints
        // nothing unless an earlier line changed the style. The message quotes the line's own
        // character.
        if (settings.SpeculativeStyle != NormalStyle)
            out.line(ShortText("Settings changed: Speculative style is turned on to setting ").append(value).view());
    }
    if (HasKey(line, "sol")) {
        out.line(line.view());
        if (value == '1') {
            settings.SelectiveSearch = false;
            out.line("Settings changed: Solve-mode (Brute force) is turned on.");
        }
    }
    if (HasKey(line, "rsn")) {
        out.line(line.view());
        int threshold = OneOrTwoDigits(line, 5);
        // Below 5 pawns, or when OneOrTwoDigits rejects the value (-1), resigning stays off at 0.
        // 'rsn 3' is off, while 'rsn 12' resigns at 12 pawns behind.
        if (threshold < 5) threshold = 0;
        settings.ResignThreshold = static_cast<std::int16_t>(threshold);
        if (threshold >= 5)
            out.line(ShortText("Settings changed: Resign is turned on to ")
                         .appendNumber(threshold)
                         .append(" pawns behind. ")
                         .view());
    }
    if (HasKey(line, "slw")) {
        out.line(line.view());
        int mode = 0;
        // Mode 1 sets a limit of 4999, and modes 2 and 3 share a limit of 499; any other value
        // changes nothing.
        if (value == '1') {
            mode = 1;
            settings.SpeedLimit = 4999;
        } else if (value == '2' || value == '3') {
            mode = value - '0';
            settings.SpeedLimit = 499;
        }
        if (mode > 0) {
            settings.SpeedLimitMode = static_cast<std::uint8_t>(mode);
            out.line(ShortText("Settings changed: Speed limitation turned on to mode ").appendNumber(mode).view());
        }
    }
    if (HasKey(line, "var")) {
        out.line(line.view());
        if (value == '1') {
            core.SetOption("Vary Moves", "true");
            out.line("Settings changed: Vary moves with random values turned on.");
        }
    }
    if (HasKey(line, "kib")) {
        out.line(line.view());
        if (value == '1' || value == '2') {
            // '1' gives the summary only, and '2' gives the summary with the line.
            settings.Kibitz = value == '1' ? KibitzMode::Summary : KibitzMode::SummaryAndLine;
            out.line(ShortText("Settings changed: Kibitzing turned on to mode ").append(value).view());
        }
    }
    if (HasKey(line, "sea")) {
        out.line(line.view());
        if (value == '1') {
            core.SetOption("Search", "Strong");
            out.line("Settings changed: Strong search is turned on.");
        }
    }
    if (HasKey(line, "thr")) {
        // The strong search's threads, 1 to 1024.
        out.line(line.view());
        int threads = 0;
        std::size_t pos = 5;
        while (pos < 10 && line.at(pos) >= '0' && line.at(pos) <= '9') threads = threads * 10 + DigitValue(line.at(pos++));
        if (pos > 5 && !NonBlank(line.at(pos)) && core.SetOption("Threads", std::to_string(threads)).ok())
            out.line(ShortText("Settings changed: Strong search threads: ").appendNumber(threads).view());
    }
    if (HasKey(line, "elo")) {
        // The strength limit for people: the Elo it plays at; 0 full
        // strength (UCI_LimitStrength and UCI_Elo).
        out.line(line.view());
        int elo = 0;
        std::size_t pos = 5;
        while (pos < 10 && line.at(pos) >= '0' && line.at(pos) <= '9') elo = elo * 10 + DigitValue(line.at(pos++));
        // The reading is the same five digits as for threads. A value of 0 keeps full strength,
        // and no option is set.
        if (pos > 5 && elo != 0 && !NonBlank(line.at(pos))) {
            // The Elo is set before the limit is switched on, so an out-of-range value leaves the
            // limit option untouched. The announcement reuses the limit option's own message with
            // its first letter raised.
            const OptionResult set = core.SetOption("UCI_Elo", std::to_string(elo));
            if (set.ok()) {
                std::string text = core.SetOption("UCI_LimitStrength", "true").message;
                text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
                out.line("Settings changed: " + text + ".");
            } else {
                out.line("Strength limit refused: elo " + std::to_string(elo) + " (" + std::to_string(MinElo) + " to " +
                         std::to_string(MaxElo) + "); full strength");
            }
        }
    }
    if (HasKey(line, "sfo")) {
        // A developer's setting: parts of the strong search switched off.
        out.line(line.view());
        int mask = 0;
        std::size_t pos = 5;
        while (pos < 9 && line.at(pos) >= '0' && line.at(pos) <= '9') mask = mask * 10 + DigitValue(line.at(pos++));
        // 0 is a value too: every part on.
        if (pos > 5 && mask < 8192 && !NonBlank(line.at(pos))) {
            settings.StrongFeaturesOff = static_cast<std::uint16_t>(mask);
            out.line(ShortText("Settings changed: Strong search features switched off: ").appendNumber(mask).view());
        }
    }
    if (HasKey(line, "nnu")) {
        // The strong search's evaluation: 1 the learned network (the
        // default), 0 the classic evaluation.
        out.line(line.view());
        if (value == '1') {
            core.SetOption("Evaluation", "Network");
            out.line("Settings changed: Strong search evaluates with the network.");
        } else if (value == '0') {
            // '0' switches to the classic evaluation without an announcement; any other value
            // changes nothing.
            core.SetOption("Evaluation", "Classic");
        }
    }
    if (HasKey(line, "nnf")) {
        // The strong search's network from a file instead of the built-in one.
        out.line(line.view());
        // This takes the text from character 4 on and cuts the padding blanks, tabs and any
        // carriage return from its end. If nothing follows the key, the path is empty and no file
        // is loaded.
        std::string_view path = line.view().substr(4);
        while (!path.empty() && (path.back() == ' ' || path.back() == '\r' || path.back() == '\t'))
            path.remove_suffix(1);
        if (!path.empty()) {
            const nnue::ReadResult result = driver.LoadStrongNetwork(std::string(path));
            if (result.ok)
                out.line(std::string("Settings changed: Strong search network: ").append(path));
            else
                out.line(std::string("Network file refused: ")
                             .append(path)
                             .append(": ")
                             .append(result.reason)
                             .append(" (the network stays as it was)"));
        }
    }
    // This line is echoed only; no setting follows from it.
    if (HasKey(line, "vid")) out.line(line.view());
}

void XboardFrontEnd::ApplyCommandLineSearch() {
    // Only a change is announced: a choice the file already made was
    // announced with its line.
    if (!commandLineSearch || *commandLineSearch == settings.Search) return;
    // The comparison is made with whatever settings.Search holds after the file was read, so a
    // different command-line choice overrides the file's sea line.
    if (*commandLineSearch == SearchKind::Strong) {
        core.SetOption("Search", "Strong");
        out.line("Settings changed: Strong search is turned on.");
    } else {
        core.SetOption("Search", "Classic");
        out.line("Settings changed: Classic search is turned on.");
    }
}

bool XboardFrontEnd::PrepareTables() {
    // Zero means no usable ht line was read, so the default is 1,000,000 entries, which is 8 MB at
    // 8 bytes each.
    if (settings.HashEntries == 0) {
        out.line("Hashtable size unknown (or no line with \"ht X\" (with X in MB) in config file)");
        out.line("Size has to be a minimum of 4 MB, to a maximum of 64 MB. Switching to 8 MB");
        settings.HashEntries = 1000000;
    }
    // The count is clamped to 500,000 to 8,000,000 entries, the 4 to 64 MB named in the message
    // above.
    if (settings.HashEntries < 500000) settings.HashEntries = 500000;
    if (settings.HashEntries > 8000000) settings.HashEntries = 8000000;
    // The weakest speed limit also forces brute-force search, overriding the file's setting.
    if (settings.SpeedLimitMode == SpeedLimitWeakest) settings.SelectiveSearch = false;
    // Example: ht 8 gives 1,000,000 entries, printed as 8 Mb and 1,075,000 entries. The main table
    // then gets 875,000.
    out.line(ShortText("Preparing ")
                 .appendNumber(static_cast<std::int64_t>(settings.HashEntries) * 8 / 1000000)
                 .append(" Mb for hashtables... (")
                 .appendNumber(settings.HashEntries + 75000)
                 .append(" entries)")
                 .view());
    // The main table gives up 125000 entries' worth of memory to the pawn table.
    settings.HashEntries -= 125000;
    // If either table fails, both are released so that no half-allocated pair remains, and false
    // is returned.
    if (!hash.allocate(settings.HashEntries) || !eval.Pawns.allocate()) {
        hash.release();
        eval.Pawns.release();
        out.line("Error (not enough memory): cannot allocate the hashtables");
        return false;
    }
    // The key table is sized from the count the main table reports, not from settings.
    game.SetKeyTableSize(hash.HashEntries);
    return true;
}

}  // namespace tarvolen
