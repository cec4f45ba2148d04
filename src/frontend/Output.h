// The two text channels: standard output for the interface or the person, and
// the optional log file "Tarvolen.log", which records a chosen subset of the
// same events.  Each log line opens the file, appends and closes it, so the log
// is complete up to its last line even if the process is killed.
#pragma once

#include <string_view>

#include "frontend/Settings.h"
#include "runtime/Console.h"
#include "runtime/Files.h"

namespace tarvolen {

inline constexpr std::string_view LogFileName = "Tarvolen.log";

class Output {
public:
    Output(Console& console, const TextFiles& files, Settings& settings)
        : console_(console), files_(files), settings_(settings) {}

    // One complete line to standard output, flushed.
    void line(std::string_view text) { console_.writeLine(text); }
    void error(std::string_view text) { console_.writeError(text); }

    // LogLine: appends to the log when logging is on.
    void log(std::string_view text);
    // Creates (or empties) the log with its two header lines.
    void createLog();

private:
    // The log cannot be written: say so once and go on without it.
    void loggingFailed();

    Console& console_;
    const TextFiles& files_;
    Settings& settings_;
};

}  // namespace tarvolen
