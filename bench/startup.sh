#!/usr/bin/env bash
# Cold start to the first frame: the application's welcome screen against a bare Qt Quick
# window of the same size, measured alternately in one run (each a fresh process) on a
# virtual display with a private session bus. For scale it also starts the bare window drawing
# one card with a line of text: the bare window only clears itself, and the software renderer
# builds a shader for the first thing drawn.
#
#   bench/startup.sh [BUILD_DIR] [RUNS] [OTHER_APP]    (default: build, 15 runs of each)
#
# OTHER_APP, an application binary of another build (an earlier commit, say), is started in the
# same rounds, so that a change is measured side by side with what it changes.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-15}
other=${3:-}
[ -z "$other" ] || other=$(cd "$(dirname "$other")" && pwd)/$(basename "$other")

if [ "${VARNELO_STARTUP_INSIDE:-}" != 1 ]; then
  cmake -S "$root" -B "$build" -DVARNELO_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" --parallel "$(nproc)" --target varnelo-online bare-quick-window
  export VARNELO_STARTUP_INSIDE=1
  exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$build" "$runs" "$other"
fi

export QT_QPA_PLATFORM=xcb
app=$build/src/app/varnelo-online
bare=$build/bench/bare-quick-window

# Milliseconds from launch until the program reports its first frame. The time is taken as
# the report arrives: the program's own exit after it (its threads, its clean-up) is no part
# of the start, and a pipeline would wait for it.
measure() {
  local start end
  start=$(date +%s%N)
  end=$( { VARNELO_STARTUP_PROBE=exit "$@" 2>/dev/null || true; } | {
    grep -m1 -q '^first-frame' && date +%s%N
    cat >/dev/null
  })
  [ -n "$end" ] || { echo "startup: $* reported no first frame" >&2; exit 1; }
  echo $(((end - start) / 1000000))
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : int((a[NR/2]+a[NR/2+1])/2)}'; }

# One unmeasured start of each fills the file cache the same way for all.
measure "$bare" >/dev/null
measure "$bare" --draw >/dev/null
measure "$app" >/dev/null
[ -z "$other" ] || measure "$other" >/dev/null

bare_times=()
drawn_times=()
app_times=()
other_times=()
for _ in $(seq 1 "$runs"); do
  bare_times+=("$(measure "$bare")")
  drawn_times+=("$(measure "$bare" --draw)")
  app_times+=("$(measure "$app")")
  [ -z "$other" ] || other_times+=("$(measure "$other")")
done

report() { # label times...
  local label=$1
  shift
  local m
  m=$(printf '%s\n' "$@" | median)
  awk -v l="$label" -v m="$m" -v b="$bare_median" -v r="$*" \
    'BEGIN { printf "%-22s median %4d ms  %.2f x the bare window  (runs: %s)\n", l ":", m, m / b, r }'
}
bare_median=$(printf '%s\n' "${bare_times[@]}" | median)
report "bare Qt Quick window" "${bare_times[@]}"
report "bare window, one card" "${drawn_times[@]}"
report "welcome screen" "${app_times[@]}"
[ -z "$other" ] || report "welcome screen (other)" "${other_times[@]}"
