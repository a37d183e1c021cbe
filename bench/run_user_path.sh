#!/usr/bin/env bash
# Runs the benchmarks that time what a user gets - start-up until the X
# server has the picture, window/level over four viewports, folder import,
# stepping through a series - under an X server of their own (Xvfb), the
# same way every time.
#
#   bench/run_user_path.sh [build dir ...]        (default: build-bench)
#
# With several build dirs (say the code before and after a change, each
# built with -DZV_BENCH=ON) each benchmark runs in every one in turn, round
# after round, so that other work on the machine falls on all of them alike.
#   ZV_BENCH_ROUNDS   rounds (default 1)
#   ZV_BENCH_SCREEN   the X server's screen (default 1920x1080x24; the main
#                     window is maximised on it, so it sets the viewports' size)
#   ZV_BENCH_ONLY     the benchmarks to run, separated by blanks (default: all
#                     four: startup dispatcher import wheel_browse)
#   ZV_BENCH_DISPLAY  an X server to use instead of starting one (e.g. :87)
#   ZV_BENCH_ARGS_<name>  other arguments for one benchmark (e.g.
#                     ZV_BENCH_ARGS_wheel_browse=400 for 400 slices)
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
builds=("$@")
[[ ${#builds[@]} -gt 0 ]] || builds=("$here/build-bench")
rounds=${ZV_BENCH_ROUNDS:-1}
screen=${ZV_BENCH_SCREEN:-1920x1080x24}
only=${ZV_BENCH_ONLY:-startup dispatcher import wheel_browse}

declare -A arguments=(
  [startup]="9"
  [dispatcher]="200"
  [import]="1000 7"
  [wheel_browse]="1000"
)

for name in $only; do
  override=ZV_BENCH_ARGS_$name
  [[ -n "${!override:-}" ]] && arguments[$name]=${!override}
done

for b in "${builds[@]}"; do
  for name in $only; do
    [[ -x "$b/bench/bench_$name" ]] || { echo "no $b/bench/bench_$name: build with -DZV_BENCH=ON" >&2; exit 1; }
  done
done

xvfb_pid=
stop_xvfb() { [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null; true; }
trap stop_xvfb EXIT
if [[ -n "${ZV_BENCH_DISPLAY:-}" ]]; then
  display=$ZV_BENCH_DISPLAY
else
  n=90
  while [[ -e /tmp/.X$n-lock || -e /tmp/.X11-unix/X$n ]]; do n=$((n + 1)); done
  display=:$n
  Xvfb "$display" -screen 0 "$screen" -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 50); do [[ -e /tmp/.X11-unix/X$n ]] && break; sleep 0.1; done
  [[ -e /tmp/.X11-unix/X$n ]] || { echo "Xvfb $display did not start" >&2; exit 1; }
fi
echo "X server $display ($screen); $(nproc) cores, load average: $(cut -d' ' -f1-3 /proc/loadavg)"

for name in $only; do
  for round in $(seq "$rounds"); do
    for b in "${builds[@]}"; do
      echo "== bench_$name ${arguments[$name]}  ($b, round $round of $rounds, load average $(cut -d' ' -f1-3 /proc/loadavg))"
      # shellcheck disable=SC2086
      env -u QT_QPA_PLATFORM DISPLAY="$display" "$b/bench/bench_$name" ${arguments[$name]} 2>&1 |
        grep -v 'XDG_RUNTIME_DIR not set' || echo "bench_$name failed in $b"
    done
  done
done
