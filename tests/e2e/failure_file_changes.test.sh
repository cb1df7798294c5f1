# A scheme file that changes between the moment the file chooser has listed
# it (with its title) and the moment it is read: cut short, deleted, or
# replaced by another scheme. The program waits at a named pipe written by
# `snap` while the file is changed. A file cut short is reported with its
# line and the scheme in memory stays; a deleted one is passed over; a
# replaced one is read as it is now. The scheme kept saves unchanged.
source "$SRC/tests/e2e/lib.sh"
source "$SRC/tests/e2e/app_lib.sh"
app_workdir

#  case     change to b_port.RMA                               scheme in memory afterwards
cases=(
  "cut      head -c 700 b_port.RMA >t && mv t b_port.RMA      a_cant.RMA"
  "deleted  rm b_port.RMA                                     a_cant.RMA"
  "replaced cp $SRC/examples/truss.RMA b_port.RMA             $SRC/examples/truss.RMA"
)
for row in "${cases[@]}"; do
  read -r name rest <<<"$row"
  expected=${rest##* }
  change=${rest% *}
  mkdir "$name"
  (
    cd "$name"
    cp "$SRC/examples/cantilever.RMA" a_cant.RMA
    cp "$SRC/examples/portal_hinge.RMA" b_port.RMA
    mkfifo listed go
    {
      echo "key Space Space"
      echo "key 4 2 Enter"       # load a_cant, the first entry
      echo "key 0"
      echo "key 2 Right"         # the chooser again, on b_port
      echo "snap listed"         # the list is drawn: the file is changed now
      echo "snap go"
      echo "key Enter"           # and read
      echo "snap after.png"
      echo "key Space"
      echo "key Esc 4 1"         # save what is in memory as kept
      backspaces 12
      echo "text kept"
      echo "key Enter Enter"
      echo "key Esc Esc"
    } > s.txt
    timeout 60 "$FRAMEPLAN" --script s.txt 2>frameplan.err &
    pid=$!
    timeout 30 cat listed >/dev/null || fail "$name: the chooser was not shown"
    eval "$change"
    timeout 30 cat go >/dev/null || fail "$name: the program did not go on"
    set +e
    wait $pid
    code=$?
    set -e
    [ "$code" -eq 0 ] || { cat frameplan.err >&2; fail "$name: exit code $code"; }
    cmp -s kept.RMA "$expected" || fail "$name: the scheme in memory is not $expected"
  ) || exit 1
done
compare_golden cut/after.png failure_file_cut.png
echo ok
