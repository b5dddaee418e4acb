#!/usr/bin/env bash
# `zarvek lint` under an ignore file of the shape whose automata grow with the line, against
# `git check-ignore` on the same file and tree, in one run. Each line is `**/`, a run of 200 `?`
# and `*N` (N = 0, 1, ...): 10,000 lines make a 2.1 MB file. The tree holds ordinary folders and
# folders whose names sit around the run's length, each with one `utils.py`; a rule that finds
# every `utils.py` (no-utils) shows which files the walk kept.
#
# Reported per file size: the medians of the wall times of both and their ratio (the bound is
# ten times git's), the peak resident memory of both (the bound for a run under a large ignore
# file is 300 MB), and whether the files linted are exactly those that git does not ignore.
# Each measured command is interleaved with git's; only the ratios mean something on a shared
# machine. Exits 1 when a bound is broken or the files differ.
#
# Usage: bench/ignore_file.sh [LINES...]   (default: 10000 100000)
# Env: BUILD (default build/release), ROUNDS (default 3)
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
lines_list=("$@")
((${#lines_list[@]})) || lines_list=(10000 100000)
build=${BUILD:-$root/build/release}
rounds=${ROUNDS:-3}
zarvek=$build/src/zarvek-cli/zarvek
[[ -x $zarvek ]] || { echo "ignore_file: $zarvek is not built" >&2; exit 2; }
command -v git >/dev/null || { echo "ignore_file: git is needed" >&2; exit 2; }
max_ratio=10
max_peak_mb=300

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
bench_name=ignore_file
# shellcheck source=bench/figures.sh
source "$root/bench/figures.sh"

# make_tree DIR LINES: a repository with the ignore file and the tree.
make_tree() {
  local dir=$1 count=$2
  mkdir -p "$dir"
  git init -q "$dir"
  printf 'select = ["no-utils"]\n' >"$dir/zarvek.toml"
  awk -v count="$count" 'BEGIN {
    run = "**/"; for (i = 0; i < 200; i++) run = run "?"
    for (n = 0; n < count; n++) print run "*" n
  }' >"$dir/.gitignore"
  local length end name
  for length in 150 199 200 201 202 230; do
    for end in 7 42 9999 99999 100000 x .d; do
      name=$(printf "%${length}s" "" | tr ' ' n)$end
      mkdir -p "$dir/long/$name"
      : >"$dir/long/$name/utils.py"
    done
  done
  local i
  for ((i = 0; i < 200; i++)); do
    mkdir -p "$dir/src/m$i"
    : >"$dir/src/m$i/utils.py"
  done
}

failed=0
printf '%8s %10s %10s %8s %10s %10s %6s %6s %s\n' lines file_MB zarvek_s git_s ratio zarvek_MB git_MB kept same
for count in "${lines_list[@]}"; do
  dir=$scratch/tree$count
  make_tree "$dir" "$count"
  (cd "$dir" && find . -name utils.py | sed 's|^\./||' | sort) >"$scratch/all"
  for ((round = 0; round < rounds; round++)); do
    (cd "$dir" && timed_to "$scratch/linted" "zarvek$count" "$zarvek" lint --exit-zero .)
    (cd "$dir" && timed_to "$scratch/ignored" "git$count" git -c core.excludesFile=/dev/null check-ignore --stdin \
      <"$scratch/all")
  done
  sed 's|:1:1: .*||' "$scratch/linted" | sort >"$scratch/kept"
  sort "$scratch/ignored" | comm -23 "$scratch/all" - >"$scratch/git_kept"
  same=yes
  cmp -s "$scratch/kept" "$scratch/git_kept" || same=no
  file_mb=$(awk -v b="$(stat -c %s "$dir/.gitignore")" 'BEGIN { printf "%.1f", b / 1048576 }')
  zs=$(median "zarvek$count" 2)
  gs=$(median "git$count" 2)
  zm=$(median "zarvek$count" 3)
  gm=$(median "git$count" 3)
  ratio=$(awk -v a="$zs" -v b="$gs" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "nan" }')
  printf '%8s %10s %10s %8s %10s %10.1f %6.1f %6s %s\n' "$count" "$file_mb" "$zs" "$gs" "$ratio" \
    "$(awk -v k="$zm" 'BEGIN { print k / 1024 }')" "$(awk -v k="$gm" 'BEGIN { print k / 1024 }')" \
    "$(wc -l <"$scratch/kept")/$(wc -l <"$scratch/all")" "$same"
  # a run under a hundredth of a second is below what time measures: judged against that floor
  if awk -v a="$zs" -v b="$gs" -v r="$max_ratio" 'BEGIN { exit !(a > r * (b > 0.01 ? b : 0.01)) }'; then
    echo "ignore_file: $count lines: zarvek takes more than $max_ratio times git's time" >&2
    failed=1
  fi
  if ((zm > max_peak_mb * 1024)); then
    echo "ignore_file: $count lines: zarvek's peak is over $max_peak_mb MB" >&2
    failed=1
  fi
  if [[ $same != yes ]]; then
    echo "ignore_file: $count lines: the files linted are not those git keeps:" >&2
    diff "$scratch/git_kept" "$scratch/kept" | head -n 10 >&2 || true
    failed=1
  fi
  rm -rf "$dir"
done
exit "$failed"
