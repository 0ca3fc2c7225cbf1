#!/usr/bin/env bash
# Cold start to the first frame: the application's welcome screen against a bare Qt Quick
# window of the same size, measured alternately in one run (each a fresh process) on a
# virtual display with a private session bus.
#
#   bench/startup.sh [BUILD_DIR] [RUNS]      (default: build, 15 runs of each)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
runs=${2:-15}

if [ "${VARNELO_STARTUP_INSIDE:-}" != 1 ]; then
  cmake -S "$root" -B "$build" -DVARNELO_BUILD_BENCH=ON >/dev/null
  cmake --build "$build" --parallel 2 --target varnelo-online bare-quick-window
  export VARNELO_STARTUP_INSIDE=1
  exec dbus-run-session -- xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$build" "$runs"
fi

export QT_QPA_PLATFORM=xcb
app=$build/src/app/varnelo-online
bare=$build/bench/bare-quick-window

# Milliseconds from launch until the program reports its first frame.
measure() {
  local start end
  start=$(date +%s%N)
  VARNELO_STARTUP_PROBE=exit "$1" 2>/dev/null | grep -m1 -q '^first-frame' || true
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : int((a[NR/2]+a[NR/2+1])/2)}'; }

# One unmeasured start of each fills the file cache the same way for both.
measure "$bare" >/dev/null
measure "$app" >/dev/null

bare_times=()
app_times=()
for _ in $(seq 1 "$runs"); do
  bare_times+=("$(measure "$bare")")
  app_times+=("$(measure "$app")")
done

bare_median=$(printf '%s\n' "${bare_times[@]}" | median)
app_median=$(printf '%s\n' "${app_times[@]}" | median)
echo "bare Qt Quick window: median ${bare_median} ms  (runs: ${bare_times[*]})"
echo "welcome screen:       median ${app_median} ms  (runs: ${app_times[*]})"
awk -v a="$app_median" -v b="$bare_median" 'BEGIN { printf "ratio: %.2f x the bare window\n", a / b }'
