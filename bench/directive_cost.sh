#!/usr/bin/env bash
# What a suppression directive costs `zarvek lint` (default rules) in JavaScript and TypeScript
# files, in one run: the same files with and without directives, interleaved, each round
# alternating which goes first, medians of the wall times and of the peak resident memory.
# Only the ratios mean something on a shared machine. Two rows:
# - `typescript.js` of the ts/ corpus alone (9.1 MB), with one directive after its end: at most
#   1.5 times the time without;
# - the ts/ corpus (16,178 files) with a directive in every file, as a team that adopts the
#   linter silences every finding it has: after the end of each file, and on a line of its own in
#   the middle of each file; with BASELINE, that program (an earlier build) lints the same files
#   in the same rounds, and each row is at most twice its time.
# Exits 1 when a bound is broken. Whether the two programs find the same is said, not judged: an
# earlier build may read some comments otherwise.
#
# Usage: bench/directive_cost.sh [CORPORA_DIR] [THREADS]
#   CORPORA_DIR  made by the corpus script (default /work/corpus, else ${TMPDIR:-/tmp}/zarvek-corpus)
#   THREADS      processors each run is pinned to (default 4)
# Env: BUILD (default build/release), ROUNDS (default 5), BASELINE (another zarvek program)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
corpora_dir=${1:-}
if [[ -z $corpora_dir ]]; then
  if [[ -d /work/corpus ]]; then corpora_dir=/work/corpus; else corpora_dir=${TMPDIR:-/tmp}/zarvek-corpus; fi
fi
threads=${2:-4}
build=${BUILD:-$root/build/release}
rounds=${ROUNDS:-5}
zarvek=$build/src/zarvek-cli/zarvek
baseline=${BASELINE:-}
[[ -x $zarvek ]] || { echo "directive_cost: $zarvek is not built" >&2; exit 2; }
[[ -z $baseline || -x $baseline ]] || { echo "directive_cost: $baseline is no program" >&2; exit 2; }
corpus=$corpora_dir/ts
[[ -f $corpus/typescript/lib/typescript.js ]] || {
  echo "directive_cost: no corpus $corpus (make it with the corpus script)" >&2
  exit 2
}
max_single_ratio=1.5
max_baseline_ratio=2

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
bench_name=directive_cost
# shellcheck source=bench/figures.sh
source "$root/bench/figures.sh"

processors=$(nproc)
last=$((threads - 1))
((last < processors)) || last=$((processors - 1))
directive='// zarvek: ignore-file[file-size-guard] -- generated'

# The trees: each one alone in a folder of its own, so that no configuration is found above it.
mkdir -p "$scratch/one/plain" "$scratch/one/directive"
cp "$corpus/typescript/lib/typescript.js" "$scratch/one/plain/"
cp "$corpus/typescript/lib/typescript.js" "$scratch/one/directive/"
printf '\n%s\n' "$directive" >>"$scratch/one/directive/typescript.js"
cp -r "$corpus" "$scratch/corpus-plain"
cp -r "$corpus" "$scratch/corpus-end"
find "$scratch/corpus-end" -type f -print0 | while IFS= read -r -d '' file; do
  printf '\n%s\n' "$directive" >>"$file"
done
cp -r "$corpus" "$scratch/corpus-middle"
find "$scratch/corpus-middle" -type f -print0 | python3 -c '
import sys
directive = sys.argv[1].encode()
for path in sys.stdin.buffer.read().split(b"\0"):
    if not path:
        continue
    with open(path, "rb") as f:
        lines = f.read().split(b"\n")
    lines.insert(len(lines) // 2, directive)
    with open(path, "wb") as f:
        f.write(b"\n".join(lines))
' "$directive"

# lint NAME FOLDER [PROGRAM]: one timed run from inside the folder, its findings kept.
lint() {
  local name=$1 folder=$2 program=${3:-$zarvek}
  (cd "$folder" && timed_to "$scratch/$name.json" "$name" taskset -c "0-$last" "$program" lint --exit-zero \
    --output-format json)
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "nan" }'; }
above() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a > b) }'; }

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
: >"$scratch/figures"
for ((round = 0; round < rounds; round++)); do
  # each pair meets the machine in the other order every other round
  pair=(plain directive)
  names=(corpus-plain corpus-end corpus-middle baseline-end baseline-middle)
  if ((round % 2 == 1)); then
    pair=(directive plain)
    names=(corpus-middle corpus-end corpus-plain baseline-middle baseline-end)
  fi
  # a run of the single file is short, so the machine's other work moves it the most: the pair
  # runs five times a round
  for ((again = 0; again < 5; again++)); do
    for file in "${pair[@]}"; do lint "one-$file" "$scratch/one/$file"; done
  done
  for name in "${names[@]}"; do
    case $name in
      corpus-*) lint "$name" "$scratch/$name" ;;
      baseline-*) [[ -z $baseline ]] || lint "$name" "$scratch/corpus-${name#baseline-}" "$baseline" ;;
    esac
  done
done

failed=0
seconds() { median "$1" 2; }
megabytes() { awk -v kb="$(median "$1" 3)" 'BEGIN { printf "%.0f", kb / 1024 }'; }
printf 'load before: %s, after: %s; %s rounds on %s processors\n' "$load_before" "$(cut -d' ' -f1-3 /proc/loadavg)" \
  "$rounds" "$threads"
printf '%-50s %9s %9s %7s %8s %8s\n' row "with s" "against s" ratio "with MB" "against MB"
row() {
  local label=$1 with=$2 against=$3 bound=$4
  local r
  r=$(ratio "$(seconds "$with")" "$(seconds "$against")")
  printf '%-50s %9s %9s %7s %8s %8s\n' "$label" "$(seconds "$with")" "$(seconds "$against")" "$r" \
    "$(megabytes "$with")" "$(megabytes "$against")"
  if [[ -n $bound ]] && above "$r" "$bound"; then
    echo "directive_cost: $label: $r is over $bound" >&2
    failed=1
  fi
}
row "typescript.js, a directive / none" one-directive one-plain "$max_single_ratio"
for place in end middle; do
  row "ts/, a directive at each file's $place / none" "corpus-$place" corpus-plain ""
  [[ -n $baseline ]] || continue
  row "ts/, a directive at each file's $place / baseline" "corpus-$place" "baseline-$place" "$max_baseline_ratio"
  if cmp -s "$scratch/corpus-$place.json" "$scratch/baseline-$place.json"; then
    echo "  the baseline finds the same there"
  else
    echo "  the baseline finds otherwise there"
  fi
done
exit "$failed"
