# Helpers of the stress_*.test.sh scripts.

# big_scheme OUT [COORD]: the largest scheme the program holds, as a CP866
# .RMA with CR LF: 100 nodes on a 10 x 10 lattice of step COORD (default
# 100), 100 elements (ten columns, nine beams joining them at rising levels,
# one more beam hinged at its end that closes a loop), 16 supports (five
# column feet fixed, a sixth held vertically), loads on every node.
big_scheme() {
  local out=$1 step=${2:-100}
  awk -v step="$step" 'BEGIN {
    ORS = "\r\n"
    print " Рама 100 узлов"
    print " Узлов Элементов Опор Р.сл.  Материалов"
    printf "%6d%6d%6d%6d%6d\r\n", 100, 100, 16, 1, 1
    print " Узел      X      Y       PX       PY       MZ       UX       UY       AZ"
    for (c = 0; c < 10; c++)
      for (l = 0; l < 10; l++) {
        n = c * 10 + l + 1
        printf "%5d%7.1f %6.1f %8.1f %8.1f %8.1f %8.4f %8.4f %8.5f\r\n", n, c * step, l * step,
               (n % 3) - 1, -10 - (n % 7), (n % 5) - 2, 0, 0, 0
      }
    print " Элемент     Узлы        F          J         N         Q         M   Материал"
    e = 0
    for (c = 0; c < 10; c++)
      for (l = 0; l < 9; l++) {
        n = c * 10 + l + 1
        printf "%6d%6d%6d %9.2f %9.2f %10.2f %10.2f %10.2f%6d\r\n", ++e, n, n + 1, 100, 10000, 0, 0, 0, 1
      }
    for (c = 0; c < 9; c++) {
      a = c * 10 + c + 1; b = (c + 1) * 10 + c + 1
      printf "%6d%6d%6d %9.2f %9.2f %10.2f %10.2f %10.2f%6d\r\n", ++e, a, b, 80, 8000, 0, 0, 0, 1
    }
    printf "%6d%6d%6d %9.2f %9.2f %10.2f %10.2f %10.2f%6d\r\n", ++e, 10, -20, 80, 8000, 0, 0, 0, 1
    print " Опора  Узел  Направление  Смещение  Реакция "
    s = 0
    for (c = 0; c < 5; c++)
      for (d = 1; d <= 3; d++) printf "%6d%6d%6d %11.2f %12.2f\r\n", ++s, c * 10 + 1, d, 0, 0
    printf "%6d%6d%6d %11.2f %12.2f\r\n", ++s, 51, 2, 0, 0
    print " Материал  Модуль упругости "
    printf "%6d%12.2f\r\n", 1, 72000
    print "==============================================="
  }' | iconv -f UTF-8 -t CP866 > "$out"
}

# run_bounded SECONDS CODE CMD...: runs CMD with a time limit and checks its
# exit code (a hang shows as the timeout's 124).
run_bounded() {
  local limit=$1 want=$2; shift 2
  set +e
  timeout -k 5 "$limit" "$@"
  local got=$?
  set -e
  [ "$got" -ne 124 ] || fail "no end within ${limit}s: $*"
  [ "$got" -eq "$want" ] || fail "exit code $got, expected $want: $*"
}

# big_session_script OUT SNAPPREFIX: loads the only .RMA of the directory
# through the file chooser, analyses it, saves it as solved.RMA, then shows
# it in every window layout (one, two, four windows, each window in turn,
# maximised and redrawn) with a snapshot of each, and ends with Esc.
big_session_script() {
  local out=$1 p=$2 i
  {
    echo "key Space Space"          # banner, help screen
    echo "key 4 2 Enter"            # file menu, load, the first file
    echo "key Esc 2"                # main menu, analyse
    for ((i = 0; i < 3000; i++)); do echo "move 1 1"; done  # the analysis polls
    echo "key B"
    echo "snap ${p}one.png"
    echo "key 4 1"                  # save under a new name, title kept
    echo "key Backspace Backspace Backspace Backspace Backspace Backspace Backspace Backspace"
    echo "text solved"
    echo "key Enter Enter Esc"
    echo "key @ Tab Tab Ctrl+R Ctrl+B"
    echo "snap ${p}two.png"
    echo 'key $ Tab Tab Tab Tab Ctrl+B Ctrl+R'
    echo "snap ${p}four.png"
    echo "key ! B R PageUp PageDown"
    echo "snap ${p}back.png"
    echo "key Esc"
  } > "$out"
}

# png_size FILE: "WIDTHxHEIGHT" from the PNG header.
png_size() {
  local w h
  w=$(od -An -tu1 -j16 -N4 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
  h=$(od -An -tu1 -j20 -N4 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
  echo "${w}x${h}"
}
