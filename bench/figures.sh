# What the benchmark scripts share (sourced, not run): a command timed under /usr/bin/time, its
# wall time and peak resident memory kept as figures, and the median of a figure over rounds.
# The sourcing script sets `scratch` (a folder of its own) and `bench_name` (for messages).

# timed_to OUT NAME COMMAND...: runs the command with its standard output in OUT and appends
# "NAME seconds peak_kb" to the figures. Status 1 is an answer (findings; nothing ignored); a
# higher one ends the script with the command's last words.
timed_to() {
  local out=$1 name=$2
  shift 2
  local status=0
  /usr/bin/time -f '%e %M' -o "$scratch/time" "$@" >"$out" 2>"$scratch/err" || status=$?
  if ((status > 1)); then
    echo "$bench_name: $name failed with $status:" >&2
    tail -n 5 "$scratch/err" >&2
    exit 1
  fi
  local seconds peak
  read -r seconds peak <"$scratch/time"
  echo "$name $seconds $peak" >>"$scratch/figures"
}

# median NAME COLUMN: the median of one column (2: seconds, 3: peak KB) of a measured command.
median() {
  awk -v name="$1" -v col="$2" '$1 == name { print $col }' "$scratch/figures" | sort -g |
    awk '{ v[NR] = $1 } END { if (NR == 0) print "nan"; else print v[int((NR + 1) / 2)] }'
}
