#!/usr/bin/env bash
# The figures of the README's day-view painting table in one go: paint_bench (full repaint,
# from data, the move and its layout, the memset of the same buffer) with interleaved
# repetitions, then the browser calendar on the same workload, then the load average, so
# that every figure of one table comes from one run on one machine state.
#
#   bench/days/run-paint-figures.sh [BUILD_DIR [REPETITIONS [CPU]]]
#
# BUILD_DIR defaults to build (a RelWithDebInfo build with benchmarks), REPETITIONS to 9;
# CPU, when given, pins the benchmark to that processor (taskset). KORVA_PEER_RUN names the
# browser calendar's run script (default ../shared/bench/peers/fullcalendar/run beside the
# repository); set it to "none" to leave the browser out.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-build}
reps=${2:-9}
cpu=${3:-}
[[ $build = /* ]] || build=$repo/$build
bench=$build/bin/paint_bench
peer=${KORVA_PEER_RUN:-$repo/../shared/bench/peers/fullcalendar/run}
[[ -x $bench ]] || { echo "no $bench: build with benchmarks first" >&2; exit 1; }
((reps >= 2)) || { echo "medians need at least 2 repetitions" >&2; exit 1; }

load() { cut -d' ' -f1-3 /proc/loadavg; }
pin=()
[[ -n $cpu ]] && pin=(taskset -c "$cpu")

echo "paint figures, $(date -u '+%Y-%m-%d %H:%M UTC'), $(nproc) processors, load average $(load) at the start"
out=$(mktemp)
trap 'rm -f "$out"' EXIT
"${pin[@]}" "$bench" --benchmark_repetitions="$reps" --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true --benchmark_out="$out" --benchmark_out_format=json \
  >/dev/null

# One aggregate of one benchmark: name, statistic (median, mean, stddev), field (real_time,
# cpu_time or a counter's name), from the JSON report (one "key": value a line).
figure() {
  awk -v name="$1_$2" -v key="$3" '
    $1 == "\"name\":" { gsub(/[",]/, "", $2); current = $2 }
    current == name && $1 == "\"" key "\":" { gsub(/,/, "", $2); print $2 + 0; exit }' "$out"
}
ms() { printf '%.2f ms' "$1"; }
us() { printf '%.0f us' "$1"; }

row() { printf '| %-72s | %-9s | %-9s |\n' "$1" "$2" "$3"; }
row "Operation (medians of $reps repetitions)" "Wall" "Processor"
row "---" "---" "---"
row "Full repaint (cells, headers, ruler, 2,000 blocks, copy to the screen)" \
  "$(ms "$(figure BM_Repaint median real_time)")" "$(ms "$(figure BM_Repaint median cpu_time)")"
row "From data: 20 columns connected, laid out, painted" \
  "$(ms "$(figure BM_FromData median real_time)")" "$(ms "$(figure BM_FromData median cpu_time)")"
row "Move e0 90 minutes later, SetStartEnd to the finished buffer" \
  "$(ms "$(figure BM_Move/manual_time median real_time)")" "" # its processor time holds the move back
row "... of which layout, within the move" \
  "$(us "$(figure BM_Move/manual_time median layout_us)")" ""
row "... layout alone, moves in a row" \
  "$(us "$(figure BM_MoveLayout/manual_time median real_time)")" ""
row "memset of the same 1920 x 1080 buffer" \
  "$(ms "$(figure BM_Memset median real_time)")" "$(ms "$(figure BM_Memset median cpu_time)")"

if [[ $peer != none && -x $peer ]]; then
  # One JSON line of milliseconds: render_frame_median, move_frame_median.
  json=$("$peer" 2000 20 5 | tail -n 1)
  field() { sed -n "s/.*\"$1\": *\([0-9.]*\).*/\1/p" <<<"$json"; }
  row "FullCalendar: new calendar to the next frame" "$(printf '%.0f ms' "$(field render_frame_median)")" ""
  row "FullCalendar: the move to the next frame" "$(printf '%.0f ms' "$(field move_frame_median)")" ""
elif [[ $peer = none ]]; then
  echo "(the browser calendar left out)"
else
  echo "(the browser calendar left out: no $peer)"
fi
echo "load average $(load) at the end"
