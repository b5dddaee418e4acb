#!/usr/bin/env bash
# Times `zarvek lint` with the built-in rules on the benchmark corpora against its floors, in
# one run: each measured command is interleaved with its floor, three rounds, medians of the
# wall times, and the peak resident memory of the lint runs. Only the ratios mean something on
# a shared machine. The floors (bench-corpus_floor, same thread count) are a bare parse of every
# file with a grammar and, for the run with a warm cache, reading every such file and hashing it
# the way the result cache keys it.
#
# Usage: bench/lint_corpora.sh [CORPORA_DIR] [THREADS...]
#   CORPORA_DIR  made by the corpus script (default /work/corpus, else ${TMPDIR:-/tmp}/zarvek-corpus)
#   THREADS      thread counts to report (default: 2 8); each run is pinned to that many processors
# Env: BUILD (default build/release), ROUNDS (default 3), CORPORA (default "py ts mixed")
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
corpora_dir=${1:-}
if [[ -z $corpora_dir ]]; then
  if [[ -d /work/corpus ]]; then corpora_dir=/work/corpus; else corpora_dir=${TMPDIR:-/tmp}/zarvek-corpus; fi
fi
shift || true
threads_list=("$@")
((${#threads_list[@]})) || threads_list=(2 8)
build=${BUILD:-$root/build/release}
rounds=${ROUNDS:-3}
zarvek=$build/src/zarvek-cli/zarvek
floor=$build/bench/bench-corpus_floor
for program in "$zarvek" "$floor"; do
  [[ -x $program ]] || { echo "lint_corpora: $program is not built" >&2; exit 2; }
done
corpora_dir=$(cd "$corpora_dir" && pwd)

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
processors=$(nproc)

bench_name=lint_corpora
# shellcheck source=bench/figures.sh
source "$root/bench/figures.sh"

# timed THREADS NAME COMMAND...: runs the command pinned to THREADS processors from inside the
# corpus, appends "NAME seconds peak_kb" to the round's figures; the output goes to a file.
timed() {
  local threads=$1 name=$2; shift 2
  local last=$((threads - 1))
  ((last < processors)) || last=$((processors - 1))
  timed_to "$scratch/out" "$name" taskset -c "0-$last" "$@"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.3f", a / b; else print "nan" }'; }

printf '%-7s %7s %-30s %9s %9s %8s %9s\n' corpus threads command "median s" "floor s" ratio "peak MB"
for corpus in ${CORPORA:-py ts mixed}; do
  dir=$corpora_dir/$corpus
  [[ -d $dir ]] || { echo "lint_corpora: no corpus $dir (make it with the corpus script)" >&2; exit 2; }
  for threads in "${threads_list[@]}"; do
    : >"$scratch/figures"
    cache="$scratch/cache-$corpus-$threads"
    cd "$dir"
    # the cache is filled once; every measured cached run finds all files unchanged
    timed "$threads" prime "$zarvek" lint --exit-zero --output-format json --cache-dir "$cache"
    for ((round = 0; round < rounds; round++)); do
      # alternate which of a pair goes first, so neither always meets a warmer machine
      for measured in lint no-prefilter cached; do
        floor_cmd=("$floor" . "$threads" parse)
        case $measured in
          lint) lint_cmd=("$zarvek" lint --exit-zero --output-format json) ;;
          no-prefilter) lint_cmd=("$zarvek" lint --exit-zero --output-format json --no-prefilter) ;;
          cached)
            lint_cmd=("$zarvek" lint --exit-zero --output-format json --cache-dir "$cache")
            floor_cmd=("$floor" . "$threads" hash)
            ;;
        esac
        if ((round % 2 == 0)); then
          timed "$threads" "floor-$measured" "${floor_cmd[@]}"
          timed "$threads" "$measured" "${lint_cmd[@]}"
        else
          timed "$threads" "$measured" "${lint_cmd[@]}"
          timed "$threads" "floor-$measured" "${floor_cmd[@]}"
        fi
      done
    done
    cd "$root"
    for name in lint no-prefilter cached; do
      seconds=$(median "$name" 2)
      floor_seconds=$(median "floor-$name" 2)
      peak_mb=$(awk -v kb="$(median "$name" 3)" 'BEGIN { printf "%.0f", kb / 1024 }')
      case $name in
        lint) label="lint / parse" ;;
        no-prefilter) label="lint --no-prefilter / parse" ;;
        cached) label="lint warm cache / read+hash" ;;
      esac
      printf '%-7s %7s %-30s %9s %9s %8s %9s\n' "$corpus" "$threads" "$label" "$seconds" "$floor_seconds" \
        "$(ratio "$seconds" "$floor_seconds")" "$peak_mb"
    done
  done
done
