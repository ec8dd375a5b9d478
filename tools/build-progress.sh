#!/usr/bin/env bash
# Reads a build's output (CMake's "[ 45%] ..." lines) on standard input and shows how far it has come: on a
# terminal one line that updates in place, elsewhere a line at every tenth of the way.
set -euo pipefail
if [ -t 1 ]; then
  awk '/^\[ *[0-9]+%\]/ { match($0, /[0-9]+%/); printf "\r  %4s built", substr($0, RSTART, RLENGTH); fflush() }
       END { printf "\n" }'
else
  awk 'BEGIN { next_step = 10 }
       /^\[ *[0-9]+%\]/ { match($0, /[0-9]+/); done = substr($0, RSTART, RLENGTH) + 0
                          if (done >= next_step) { printf "  %3d%% built\n", done; fflush(); next_step = (int(done / 10) + 1) * 10 } }'
fi
