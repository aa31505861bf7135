# Sourced by the timing scripts. On a shared machine the load drifts during a
# run, and a command timed only at its start or end would be measured under a
# different load than the command it is compared with: so the runs of every
# command are spread over rounds, every other round in reverse order.
#
# hyperfine_rounds WORK WARMUP RUNS_PER_ROUND ROUNDS [PREFIX...]
# Times the commands of the arrays names and commands; writes
# WORK/round-N.csv and .json and appends hyperfine's output to
# WORK/hyperfine.log. PREFIX runs hyperfine under a command such as env.
hyperfine_rounds() {
  local work=$1 warmup=$2 runs=$3 rounds=$4
  shift 4
  local order=("${!names[@]}") reversed args round i
  for ((round = 1; round <= rounds; ++round)); do
    args=(-N --warmup "$warmup" --runs "$runs" --style basic
      --export-csv "$work/round-$round.csv" --export-json "$work/round-$round.json")
    for i in "${order[@]}"; do args+=(--command-name "${names[$i]}" "${commands[$i]}"); done
    "$@" hyperfine "${args[@]}" >>"$work/hyperfine.log" 2>&1 || {
      cat "$work/hyperfine.log" >&2
      return 1
    }
    reversed=()
    for ((i = ${#order[@]} - 1; i >= 0; --i)); do reversed+=("${order[$i]}"); done
    order=("${reversed[@]}")
  done
}
