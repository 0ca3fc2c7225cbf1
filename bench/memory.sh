#!/usr/bin/env bash
# Resident memory of the idle application against a bare Qt Quick window: both run side by
# side on the same virtual display in a window of the same size (1280x800); the application is
# logged in on the demo server (through its login screen, with the keyboard) and left idle on
# the course list. Once both have settled it prints, for each, the resident memory and the
# private anonymous memory (heap and other anonymous mappings, from /proc/PID/smaps_rollup),
# and the ratios. For scale it also shows the bare window drawing one card with a line of text:
# the bare window only clears itself, and the first shader the software renderer builds costs
# more than ten megabytes.
#
#   bench/memory.sh [BUILD_DIR] [USER]      (default: build, the demo account "demo")
#
# With VARNELO_MEMORY_SMAPS=DIR it also leaves both processes' /proc/PID/smaps in DIR, to see
# which mappings hold the memory.
#
# The demo server listens on the fixed port compiled into the application. The script runs in
# a network namespace of its own (unshare) with its own loopback, so it does not meet a test
# suite or a demo that holds that port; where namespaces are not available it runs on the
# shared loopback and refuses to start while the port is taken: then do not run it at the same
# time as scripts/test or scripts/run-demo.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
user=${2:-demo}
password=demo1234
size=1280x800
settings=$root/config/demo-settings.json
port=$(sed -n 's|.*"baseUrl": *"https://[^:/"]*:\([0-9]*\)".*|\1|p' "$settings")

case "${VARNELO_MEMORY_STAGE:-}" in
  "")
    "$root/scripts/setup"
    cmake -S "$root" -B "$build" -G Ninja -DVARNELO_BUILD_BENCH=ON >/dev/null
    cmake --build "$build" --parallel "$(nproc)" --target varnelo-online bare-quick-window varnelo-demo-server
    "$root/scripts/make-demo-media" --no-video "$build/demo" >/dev/null
    if unshare -rn true 2>/dev/null; then
      export VARNELO_MEMORY_STAGE=namespace
      exec unshare -rn "$0" "$build" "$user"
    fi
    echo "memory: no network namespace; using the shared loopback" >&2
    if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
      echo "memory: port $port is in use (a test suite or a demo?); try again when it is free" >&2
      exit 1
    fi
    export VARNELO_MEMORY_STAGE=session
    exec dbus-run-session -- xvfb-run -a -s "-screen 0 ${size}x24" "$0" "$build" "$user"
    ;;
  namespace)
    ip link set lo up
    export VARNELO_MEMORY_STAGE=session
    exec dbus-run-session -- xvfb-run -a -s "-screen 0 ${size}x24" "$0" "$build" "$user"
    ;;
esac

export QT_QPA_PLATFORM=xcb
export XDG_DATA_HOME=$(mktemp -d) XDG_CONFIG_HOME=$(mktemp -d)
eval "$(printf 'bench' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
export GNOME_KEYRING_CONTROL
media=$build/demo
log=$(mktemp)
server_log=$(mktemp)

"$build/tools/demo-server/varnelo-demo-server" --settings "$settings" --cert "$media/server.pem" \
  --key "$media/server.key" --media "$media" > "$server_log" 2>&1 &
pids=($!)
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done

wait_for() { # pattern file timeout-seconds
  for _ in $(seq 1 $(($3 * 10))); do grep -q "$1" "$2" && return 0; sleep 0.1; done
  echo "memory: timed out waiting for: $1" >&2
  tail -20 "$2" >&2
  return 1
}
rss_kb() { awk '/^VmRSS/ {print $2}' "/proc/$1/status"; }
anon_kb() { awk '/^Anonymous/ {print $2}' "/proc/$1/smaps_rollup"; }
mb() { awk -v k="$1" 'BEGIN { printf "%.0f", k / 1024 }'; }
# Until the resident memory of each PID is within 1 MB of what it was 5 s before (at most 90 s).
settle() {
  local -a history=()
  local t pid moved
  for t in $(seq 0 90); do
    for pid in "$@"; do history+=("$(rss_kb "$pid")"); done
    if ((t >= 5)); then
      moved=0
      for i in $(seq 0 $(($# - 1))); do
        local now=${history[$((t * $# + i))]} before=${history[$(((t - 5) * $# + i))]}
        ((now - before > 1024 || before - now > 1024)) && moved=1
      done
      ((moved == 0)) && return 0
    fi
    sleep 1
  done
}

# The bare windows first; the application's window opens over them.
bare_out=$(mktemp)
"$build/bench/bare-quick-window" --stay > "$bare_out" 2>&1 &
bare=$!
pids+=("$bare")
wait_for "^first-frame" "$bare_out" 30
drawn_out=$(mktemp)
"$build/bench/bare-quick-window" --stay --draw > "$drawn_out" 2>&1 &
drawn=$!
pids+=("$drawn")
wait_for "^first-frame" "$drawn_out" 30

"$build/src/app/varnelo-online" > "$log" 2>&1 &
app=$!
pids+=("$app")
window=$(xdotool search --sync --name "varnelo online" | head -1)
sleep 6 # the welcome screen gives way to the login screen after 3.5 s
xdotool windowfocus --sync "$window"
xdotool type --delay 30 "$user"; xdotool key Tab; xdotool type --delay 30 "$password"; xdotool key Tab Tab Return
wait_for "\[CourseListScreen\] ✅ Background bootstrap completed" "$log" 120
settle "$app" "$bare" "$drawn"

if [ -n "${VARNELO_MEMORY_SMAPS:-}" ]; then
  mkdir -p "$VARNELO_MEMORY_SMAPS"
  cp "/proc/$bare/smaps" "$VARNELO_MEMORY_SMAPS/bare.smaps"
  cp "/proc/$drawn/smaps" "$VARNELO_MEMORY_SMAPS/drawn.smaps"
  cp "/proc/$app/smaps" "$VARNELO_MEMORY_SMAPS/app.smaps"
  cp "$log" "$VARNELO_MEMORY_SMAPS/app.log"
fi
bare_rss=$(rss_kb "$bare"); bare_anon=$(anon_kb "$bare")
drawn_rss=$(rss_kb "$drawn"); drawn_anon=$(anon_kb "$drawn")
app_rss=$(rss_kb "$app"); app_anon=$(anon_kb "$app")
courses=$(grep -o '"relation_to_course":\[[^]]*\]' "$log" | head -1 | tr ',' '\n' | grep -c '"' || true)
echo "idle course list of \"$user\" (${courses} courses), window ${size}"
echo "bare Qt Quick window: RSS $(mb "$bare_rss") MB, private anonymous $(mb "$bare_anon") MB"
echo "the application:      RSS $(mb "$app_rss") MB, private anonymous $(mb "$app_anon") MB"
awk -v a="$app_rss" -v b="$bare_rss" -v aa="$app_anon" -v ba="$bare_anon" \
  'BEGIN { printf "ratio: RSS %.2f x the bare window (private anonymous %.1f x)\n", a / b, aa / ba }'
awk -v d="$drawn_rss" -v b="$bare_rss" -v da="$drawn_anon" \
  'BEGIN { printf "for scale, the bare window drawing one card with a line of text: RSS %.0f MB (%.2f x the bare window), private anonymous %.0f MB\n", d / 1024, d / b, da / 1024 }'
