# Helpers of the scheme-input end-to-end tests (sourced after lib.sh):
# reading the tables of a saved .RMA and comparing numbers with a tolerance.

# input_workdir: a fresh scratch directory for the test in $dir, removed at
# exit. (e2e_tmpdir of lib.sh sets its removal trap in the subshell of
# $(e2e_tmpdir), which removes the directory at once.)
input_workdir() {
  dir=$(mktemp -d "${TMPDIR:-/tmp}/kalvora-e2e.XXXXXX")
  trap 'rm -rf "$dir"' EXIT
}

# rma_table FILE: the tables of a scheme file as plain rows, one per line:
#   C nodes elements supports cases materials
#   N p x y px py mz ux uy az
#   E e start end area inertia n q m material
#   S s node direction displacement reaction
#   M m modulus
rma_table() {
  iconv -f CP866 -t UTF-8 "$1" | tr -d '\r' | awk '
    NR == 1 { next }
    NR == 3 { print "C", $1, $2, $3, $4, $5; next }
    /^ Узел +X/        { t = "N"; next }
    /^ Элемент/        { t = "E"; next }
    /^ Опора/          { t = "S"; next }
    /^ Материал/       { t = "M"; next }
    /^=+$/             { t = ""; next }
    t != "" && NF > 0  { $1 = $1; print t, $0 }'
}

# rma_value TABLEFILE KIND INDEX FIELD: field FIELD (1 = the row number) of
# row INDEX of table KIND (C has no index: use 0 and fields 1..5).
rma_value() {
  local file=$1 kind=$2 idx=$3 field=$4
  awk -v k="$kind" -v i="$idx" -v f="$field" '
    $1 == k && (k == "C" || $2 == i) { print $(f + 1); found = 1; exit }
    END { if (!found) exit 1 }' "$file" || fail "no $kind row $idx in $file"
}

# expect_near WHAT ACTUAL EXPECTED TOLERANCE
expect_near() {
  awk -v a="$2" -v e="$3" -v t="$4" 'BEGIN { d = a - e; if (d < 0) d = -d; exit !(d <= t) }' ||
    fail "$1: got $2, expected $3 (tolerance $4)"
}

# expect_row TABLEFILE KIND INDEX TOLERANCE V1 V2 ...: the fields after the
# row number of one row (all five counts for C), each within the tolerance
# ('-' skips a field).
expect_row() {
  local file=$1 kind=$2 idx=$3 tol=$4; shift 4
  local f=2 v
  [ "$kind" = C ] && f=1
  for v in "$@"; do
    if [ "$v" != - ]; then
      expect_near "$kind$idx field $f" "$(rma_value "$file" "$kind" "$idx" "$f")" "$v" "$tol"
    fi
    f=$((f + 1))
  done
}

# run_frameplan DIR SCRIPT: runs the program on the script in DIR (the
# program leaves MAT.TMP in its current directory); fails unless it ends
# normally.
run_frameplan() {
  local dir=$1 script=$2
  local rc=0
  (cd "$dir" && "$FRAMEPLAN" --script "$script" > stdout.txt 2> stderr.txt) || rc=$?
  if [ "$rc" -ne 0 ]; then
    cat "$dir/stderr.txt" >&2
    fail "frameplan ended with exit code $rc on $script"
  fi
}

# kpoint X Y: script lines that give a point by typed coordinates at the
# cursor (K: X=, Y=).
kpoint() {
  printf 'key K\ntext %s\nkey Enter\ntext %s\nkey Enter\n' "$1" "$2"
}

# gpoint X Y Z: a point with G, which asks Z as well, then the frame pick's
# X =, Y =, Z = kept.
gpoint() {
  printf 'key G\ntext %s\nkey Enter\ntext %s\nkey Enter\ntext %s\nkey Enter\nkey Enter Enter Enter\n' "$1" "$2" "$3"
}

# value V: a typed value confirmed with Enter.
value() { printf 'text %s\nkey Enter\n' "$1"; }

# repeat N KEY: the key pressed N times, at most 32 to a line (the key
# queue holds 64 codes; a longer line would overflow it).
repeat() {
  local n=$1 k=$2 i out=""
  for ((i = 1; i <= n; i++)); do
    out="$out $k"
    if ((i % 32 == 0 || i == n)); then
      echo "key$out"
      out=""
    fi
  done
}

# save_as NAME: the File menu's save under NAME.RMA with an empty title,
# back in the main menu afterwards.
save_as() { printf 'key 4\nkey 1\ntext %s\nkey Enter\nkey Enter\nkey Esc\n' "$1"; }

# analyse: the main menu's analysis, followed by harmless mouse moves. The
# analysis polls the keyboard between its steps and a poll that finds the
# key queue empty runs the script up to the next input: each poll uses up
# one move here instead of the keys meant for the menus after it (surplus
# moves run through at the next key wait).
analyse() {
  echo "key 2"
  local i
  for ((i = 0; i < 4000; i++)); do echo "move 1 1"; done
}
