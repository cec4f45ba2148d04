/*
 * Writes log lines only while logging is on; if creating or writing the log fails, logging is
 * switched off and a notice goes to standard output.
 */
#include "frontend/Output.h"

namespace tarvolen {

void Output::log(std::string_view text) {
    if (!settings_.LogEnabled) return;
    if (!files_.appendLine(LogFileName, text)) loggingFailed();
}

void Output::createLog() {
    if (!files_.create(LogFileName, {"Tarvolen 2.0 By Rell Quon                   Log-file",
                                     "-------------------------------------------------------"}))
        loggingFailed();
}

void Output::loggingFailed() {
    // Cleared first, so later log calls return at once instead of failing again.
    settings_.LogEnabled = false;
    line("Logging is off: Tarvolen.log cannot be written");
}

}  // namespace tarvolen
