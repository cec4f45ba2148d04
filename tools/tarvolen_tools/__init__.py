"""The tools' own package: what the scripts in tools/ share.

  rules     the rules of chess, written apart from the engine: the referee's
            check against the engine's own move generator
  pgn       game scores: reading PGN (xboard's comments too), writing games
  openings  the openings a match starts from (a built-in table, PGN files)
  stats     score, Elo with its interval, likelihood of superiority, the SPRT
  engines   engine processes for both protocols (UCI, xboard) and the
            commands of Debian's engines
  xboard    the xboard program as referee: its time controls, its files
            (PGN, debug log, polyglot's log) and the reports made from them
  timing    one UCI search timed (wall and CPU seconds, nodes)

A script in tools/ puts its own folder on sys.path once and imports from
here, e.g. "from tarvolen_tools.rules import Position".
"""
