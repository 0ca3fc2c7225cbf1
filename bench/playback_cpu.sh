#!/usr/bin/env bash
# CPU cost of playback: 60 s of the same 720p HLS stream, in a window of the same size on the
# same virtual display, played by the application (logged in on the demo server, a chapter
# resumed from the course list) and by mpv alone. Both are measured the same way: the process's
# user + system CPU seconds over the 60 s that follow the start of playback, and its resident
# memory at the end. The decoder is the floor; the ratio says what our controls, overlays and
# reports cost on top of it.
#
#   bench/playback_cpu.sh [BUILD_DIR] [SECONDS]      (default: build, 60 s)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
seconds=${2:-60}
size=1280x800

if [ "${VARNELO_PLAYBACK_INSIDE:-}" != 1 ]; then
  "$root/scripts/setup"
  # mpv alone is the baseline; only this benchmark needs it.
  if ! command -v mpv >/dev/null; then
    sudo=$([ "$(id -u)" = 0 ] || echo sudo)
    $sudo apt-get install -y -qq --no-install-recommends mpv
  fi
  cmake -S "$root" -B "$build" -G Ninja >/dev/null
  cmake --build "$build" --parallel "$(nproc)" --target varnelo-online varnelo-demo-server
  "$root/scripts/make-demo-media" --no-video "$build/demo" >/dev/null

  # The demo server's media with 720p streams in place of the small ones, under the same names
  # and the same certificates; generated once.
  media=$build/bench-media
  mkdir -p "$media/hls"
  cp "$build/demo/ca.pem" "$build/demo/server.pem" "$build/demo/server.key" "$media/"
  rm -rf "$media/documents" && cp -r "$build/demo/documents" "$media/documents"
  for name in chapter-a chapter-b chapter-c; do
    [ -s "$media/hls/$name/index.m3u8" ] && continue
    echo "playback_cpu: encoding a 720p stream for $name"
    tmp=$(mktemp -d "$media/hls-tmp.XXXXXX")
    ffmpeg -hide_banner -loglevel error -nostdin \
      -f lavfi -i "testsrc2=size=1280x720:rate=30:duration=150" \
      -f lavfi -i "sine=frequency=440:sample_rate=48000:duration=150" \
      -c:v libx264 -preset veryfast -b:v 2500k -maxrate 2500k -bufsize 5000k -pix_fmt yuv420p \
      -g 60 -keyint_min 60 -sc_threshold 0 -c:a aac -b:a 128k \
      -f hls -hls_time 4 -hls_playlist_type vod -hls_segment_filename "$tmp/seg%03d.ts" "$tmp/index.m3u8"
    rm -rf "$media/hls/$name" && mv "$tmp" "$media/hls/$name" && chmod 755 "$media/hls/$name"
  done
  export VARNELO_PLAYBACK_INSIDE=1
  exec dbus-run-session -- xvfb-run -a -s "-screen 0 ${size}x24" "$0" "$build" "$seconds"
fi

export QT_QPA_PLATFORM=xcb
export XDG_DATA_HOME=$(mktemp -d) XDG_CONFIG_HOME=$(mktemp -d)
eval "$(printf 'bench' | gnome-keyring-daemon --unlock --components=secrets 2>/dev/null)" || true
export GNOME_KEYRING_CONTROL
settings=$root/config/demo-settings.json
media=$build/bench-media
port=$(sed -n 's|.*"baseUrl": *"https://[^:/"]*:\([0-9]*\)".*|\1|p' "$settings")
stream="https://127.0.0.1:$port/media/hls/chapter-b/index.m3u8"
log=$(mktemp)

"$build/tools/demo-server/varnelo-demo-server" --settings "$settings" --cert "$media/server.pem" \
  --key "$media/server.key" --media "$media" > /dev/null 2>&1 &
server=$!
pids=("$server")
trap 'kill "${pids[@]}" 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break; sleep 0.1; done

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
rss_mb() { awk '/^VmRSS/ {printf "%.0f", $2 / 1024}' "/proc/$1/status"; }
wait_for() { # pattern file timeout-seconds
  for _ in $(seq 1 $(($3 * 10))); do grep -q "$1" "$2" && return 0; sleep 0.1; done
  echo "playback_cpu: timed out waiting for: $1" >&2; return 1
}
# "cpu seconds  rss MB" of PID over the measured window.
measure() {
  local pid=$1 before after hz
  hz=$(getconf CLK_TCK)
  before=$(cpu_ticks "$pid")
  sleep "$seconds"
  after=$(cpu_ticks "$pid")
  echo "$(awk -v t=$((after - before)) -v hz="$hz" 'BEGIN { printf "%.2f", t / hz }') $(rss_mb "$pid")"
}

# --- mpv alone: the same stream, window and start position --------------------------------
# Its player messages only: "VO:" is printed once the first frame is out.
mpv --no-config --msg-level=all=error,cplayer=info --vo=gpu --gpu-context=x11egl --hwdec=auto-safe --tls-verify=yes \
  --tls-ca-file="$media/ca.pem" --geometry="${size}+0+0" --start=12.5 "$stream" > "$log" 2>&1 &
mpv_pid=$!
pids+=("$mpv_pid")
wait_for "^VO: " "$log" 30
read -r mpv_cpu mpv_rss < <(measure "$mpv_pid")
kill "$mpv_pid"; wait "$mpv_pid" 2>/dev/null || true

# --- the application: log in, resume the demo account's chapter from the course list --------
: > "$log"
"$build/src/app/varnelo-online" > "$log" 2>&1 &
app=$!
pids+=("$app")
window=$(xdotool search --sync --name "varnelo online" | head -1)
xdotool windowsize "$window" ${size/x/ }
sleep 6 # the welcome screen gives way to the login screen after 3.5 s
xdotool type --delay 30 demo; xdotool key Tab; xdotool type --delay 30 demo1234; xdotool key Tab Tab Return
wait_for '"resumeChapterId":"C0105"' "$log" 60
sleep 1.5
xdotool mousemove --window "$window" 533 637 click 1 # the second recent course's "ดูต่อ"
wait_for "Found significant resume data" "$log" 30
sleep 1.5
xdotool key Return # "เล่นต่อ"
wait_for "Video watching: true" "$log" 60
read -r app_cpu app_rss < <(measure "$app")

echo "playback of ${seconds} s, 720p HLS, window ${size}"
echo "mpv alone:       ${mpv_cpu} CPU s, RSS ${mpv_rss} MB"
echo "the application: ${app_cpu} CPU s, RSS ${app_rss} MB"
awk -v a="$app_cpu" -v b="$mpv_cpu" 'BEGIN { printf "ratio: %.2f x mpv alone\n", a / b }'
