# Schemes and helpers shared by the app_*.test.sh end-to-end tests.

# to_rma OUT: the UTF-8 text on stdin as a CP866 file with CR LF line ends.
to_rma() {
  iconv -f UTF-8 -t CP866 | sed 's/$/\r/' > "$1"
}

# A portal frame: two columns and a beam hinged at its right end, fixed at
# node 1, pinned at node 4, a horizontal load at the top left and a vertical
# one at the top right. No results yet.
portal_rma() {
  to_rma "$1" <<'RMA'
 Портальная рама
 Узлов Элементов Опор Р.сл.  Материалов
     4     3     5     1     1
 Узел      X      Y       PX       PY       MZ       UX       UY       AZ
    1    0.0    0.0      0.0      0.0      0.0   0.0000   0.0000  0.00000
    2    0.0  300.0    100.0      0.0      0.0   0.0000   0.0000  0.00000
    3  400.0  300.0      0.0   -200.0      0.0   0.0000   0.0000  0.00000
    4  400.0    0.0      0.0      0.0      0.0   0.0000   0.0000  0.00000
 Элемент     Узлы        F          J         N         Q         M   Материал
     1     1     2    100.00  10000.00      0.00      0.00      0.00     1
     2     2    -3    100.00  10000.00      0.00      0.00      0.00     1
     3     3     4    100.00  10000.00      0.00      0.00      0.00     1
 Опора  Узел  Направление  Смещение  Реакция 
     1     1     1        0.00         0.00
     2     1     2        0.00         0.00
     3     1     3        0.00         0.00
     4     4     1        0.00         0.00
     5     4     2        0.00         0.00
 Материал  Модуль упругости 
     1    72000.00
===============================================
RMA
}

# A straight beam of eight nodes and seven elements, fixed at node 1.
beam8_rma() {
  {
    echo " Балка 8 узлов"
    echo " Узлов Элементов Опор Р.сл.  Материалов"
    echo "     8     7     3     1     1"
    echo " Узел      X      Y       PX       PY       MZ       UX       UY       AZ"
    for i in 1 2 3 4 5 6 7 8; do
      printf '%5d%7.1f    0.0      0.0    -10.0      0.0   0.0000   0.0000  0.00000\n' "$i" $(( (i - 1) * 50 ))
    done
    echo " Элемент     Узлы        F          J         N         Q         M   Материал"
    for i in 1 2 3 4 5 6 7; do
      printf '%6d%6d%6d    100.00  10000.00      0.00      0.00      0.00     1\n' "$i" "$i" $((i + 1))
    done
    echo " Опора  Узел  Направление  Смещение  Реакция "
    for d in 1 2 3; do printf '%6d     1%6d        0.00         0.00\n' "$d" "$d"; done
    echo " Материал  Модуль упругости "
    echo "     1    72000.00"
    echo "==============================================="
  } | to_rma "$1"
}

# run_frameplan SCRIPT [ARGS...]: runs the program headless in the current
# directory; stderr goes to frameplan.err.
run_frameplan() {
  local script=$1; shift
  "$FRAMEPLAN" --script "$script" "$@" 2> frameplan.err
}

# expect_frameplan CODE SCRIPT [ARGS...]: as run_frameplan, checking the exit code.
expect_frameplan() {
  local want=$1; shift
  set +e
  run_frameplan "$@"
  local got=$?
  set -e
  if [ "$got" -ne "$want" ]; then
    cat frameplan.err >&2
    fail "frameplan exit code $got, expected $want (script $1)"
  fi
}

# moves N: N harmless mouse moves. A wait or poll of the program that finds
# no key runs script commands up to the next input; polls (the banner pause,
# the grid drawing, the analysis) each use up one move, and a key wait runs
# through the rest. So a `snap` after enough moves is taken at the next key
# wait, whatever the number of polls before it.
moves() {
  local i
  for ((i = 0; i < $1; i++)); do echo "move 1 1"; done
}

# backspaces N: a `key` line with N Backspace presses.
backspaces() {
  local i line=key
  for ((i = 0; i < $1; i++)); do line+=" Backspace"; done
  echo "$line"
}

# app_workdir: a fresh scratch directory (removed at exit) as the current
# directory. e2e_tmpdir is called in this shell, not in a $(...) subshell,
# so that its clean-up trap belongs to the test and not to the subshell.
app_workdir() {
  local f
  f=$(mktemp)
  e2e_tmpdir > "$f"
  APP_DIR=$(cat "$f")
  rm -f "$f"
  cd "$APP_DIR"
}
