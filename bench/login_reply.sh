#!/usr/bin/env bash
# The big account's login reply (200 courses × 25 lessons × 8 chapters, the text bench_user_data
# builds) read by the client up to its course records, against Python's json.loads of the very
# same text. Both are CPU time of one read, the value freed outside the timing, measured in
# alternating rounds of one run so that the machine's load falls on both alike; the medians
# and their ratio are printed. Goal: ratio ≤ 0.4.
# Then the longest stall of the UI thread during whole logins of that account against the tests'
# TLS peer (login-stall, one process per login). Goal: ≤ 16 ms.
#
#   bench/login_reply.sh [BUILD_DIR] [ROUNDS]      (default: build, 7 rounds)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
rounds=${2:-7}

cmake -S "$root" -B "$build" -G Ninja -DVARNELO_BUILD_BENCH=ON >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target bench_user_data login-stall >/dev/null
bench=$build/bench/bench_user_data

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$bench" --dump_reply="$work/reply.json"

# Python: the median CPU milliseconds of five reads, as one round.
cat >"$work/loads.py" <<'EOF'
import json, statistics, sys, time
data = open(sys.argv[1], "rb").read()
times = []
for _ in range(5):
    start = time.process_time()
    value = json.loads(data)
    times.append((time.process_time() - start) * 1000)
    del value
print(f"{statistics.median(times):.1f}")
EOF

# Ours: the median CPU milliseconds of the whole-path benchmark (teardown outside the timing)
# over three repetitions, as one round.
ours() {
  "$bench" --benchmark_filter='^BM_LoginReplyToCourseModels/timed_teardown:0$' --benchmark_min_time=0.5 \
    --benchmark_repetitions=3 --benchmark_format=json 2>/dev/null |
    python3 -c 'import json, sys
b = [b for b in json.load(sys.stdin)["benchmarks"] if b.get("aggregate_name") == "median"][0]
print("%.1f" % b["cpu_time"])'
}

py_times=()
our_times=()
for _ in $(seq 1 "$rounds"); do
  py_times+=("$(python3 "$work/loads.py" "$work/reply.json")")
  our_times+=("$(ours)")
done

median() { printf '%s\n' "$@" | sort -g | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }
py=$(median "${py_times[@]}")
us=$(median "${our_times[@]}")
size=$(stat -c %s "$work/reply.json")
awk -v s="$size" 'BEGIN { printf "login reply: %.2f MB\n", s / 1048576 }'
echo "python3 json.loads:            median ${py} ms CPU  (rounds: ${py_times[*]})"
echo "reply -> UserData -> courses:  median ${us} ms CPU  (rounds: ${our_times[*]})"
awk -v a="$us" -v b="$py" 'BEGIN { printf "ratio: %.2f x python (goal <= 0.40)\n", a / b }'

for i in 1 2 3; do
  echo -n "login $i: "
  "$build/bench/login-stall" 2>"$work/console.log"
done
