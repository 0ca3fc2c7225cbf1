#!/usr/bin/env bash
# Typing in the course list's search with 1,000 courses: keystroke to the next frame, 50th and
# 95th percentiles, on the real screen drawn offscreen, with the log going to a file as a
# user's console would. Goal: p95 ≤ 16 ms. Each run also splits its slowest keystrokes into the
# key's handling (the controller's redraw and the rows it makes), the layout up to the frame
# (with the platform's wait for the frame) and the frame itself.
#
#   bench/typing.sh [BUILD_DIR] [RUNS]      (default: build, 3 runs of 3 rounds each)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
runs=${2:-3}

cmake -S "$root" -B "$build" -G Ninja -DVARNELO_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target typing-latency >/dev/null

log=$(mktemp)
trap 'rm -f "$log"' EXIT
for i in $(seq 1 "$runs"); do
  echo -n "run $i: "
  QT_QPA_PLATFORM=offscreen "$build/bench/typing-latency" 3 2>"$log"
done
echo "console lines written per run: $(wc -l <"$log")"
