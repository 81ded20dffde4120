#!/bin/sh
# Times the rebuild of a build folder's default targets after one application source file is
# touched, next to a build with nothing to do (the anchor), and prints one ROW line with the
# medians. The folder is brought up to date first, untimed.
#   bench/rebuild_one_file.sh [build folder, default build] [file, default app/login/splash_screen.cpp] [runs, default 3]
# ccache answers a touched file whose text did not change from its cache; run with
# CCACHE_DISABLE=1 to time a real compile of the file.
set -eu
src=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
file=${2:-app/login/splash_screen.cpp}
runs=${3:-3}
case $build in /*) ;; *) build=$PWD/$build ;; esac
case $file in /*) ;; *) file=$src/$file ;; esac
[ -f "$build/CMakeCache.txt" ] || { echo "not a configured build folder: $build" >&2; exit 2; }
[ -f "$file" ] || { echo "no such file: $file" >&2; exit 2; }
export CCACHE_BASEDIR="$src" CCACHE_NOHASHDIR=1
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime

now_ms() { date +%s%N | cut -c1-13; }
build_ms() {
    t0=$(now_ms)
    cmake --build "$build" >/dev/null
    echo $(( $(now_ms) - t0 ))
}
median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

cmake --build "$build" >/dev/null
touched=""
idle=""
i=0
while [ "$i" -lt "$runs" ]; do
    touch "$file"
    touched="$touched $(build_ms)"
    idle="$idle $(build_ms)"
    i=$((i + 1))
done
p=$(echo $touched | tr ' ' '\n' | median)
a=$(echo $idle | tr ' ' '\n' | median)
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "touched ${file#"$src"/}: runs (ms)$touched; nothing to do:$idle"
awk -v p="$p" -v a="$a" 'BEGIN { printf "ROW rebuild_one_file: project %.0f ms, anchor %.0f ms, ratio %.2f\n", p, a, (a > 0 ? p / a : 0) }'
