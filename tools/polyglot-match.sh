#!/usr/bin/env bash
# Plays Tarvolen in its UCI mode against fairymax under a headless xboard,
# with polyglot between xboard and Tarvolen: xboard-match.sh with
# TARVOLEN_UCI=1.  The report adds what polyglot's log shows of the UCI side:
# that the start-up text before "uciok" was passed over, and the time each
# "go" took against the clock it gave.
#
# Usage: tools/polyglot-match.sh [GAMES] [TIMECONTROL] [TARVOLEN_BINARY]
#   (the arguments and environment of xboard-match.sh; default 20 games at 40/1)
set -u
TARVOLEN_UCI=1 exec "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/xboard-match.sh" "$@"
