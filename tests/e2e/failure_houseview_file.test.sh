# The .TBB model deleted, or cut short, while houseview shows it. Every
# drawing reads the file again, so the next redraw (R) meets the fault: the
# program says so on the console, naming the file (and the line), and ends
# with exit code 1 instead of crashing or showing a partial house.
source "$SRC/tests/e2e/lib.sh"
for tool in Xvfb xauth xdotool; do
  command -v "$tool" >/dev/null || fail "$tool is missing (scripts/deps.sh installs it)"
done
T=$(e2e_tmpdir)
export T HOUSEVIEW SRC

#  case      change to cabin.TBB                              message expected
cat > "$T/cases.txt" <<'CASES'
deleted|rm cabin.TBB|cabin.TBB не открывается: нет такого файла
cut|head -n 7 cabin.TBB > t && mv t cabin.TBB|строка 8: файл кончился
CASES

cat > "$T/session.sh" <<'SESSION'
set -euo pipefail
source "$SRC/tests/e2e/lib.sh"
while IFS='|' read -r name change message; do
  mkdir "$T/$name"
  cd "$T/$name"
  cp "$SRC/examples/cabin.TBB" .
  printf 'cabin\n' | "$HOUSEVIEW" > out.txt 2> err.txt &
  pid=$!
  # The window is made hidden, drawn once, then shown: wait until it is
  # visible, since focusing a hidden window fails.
  wid=$(find_window 20 --onlyvisible --name '^KLV$') || fail "$name: no window"
  eval "$change"
  # A redraw of its own may already have met the fault and ended the
  # program, window and all: then there is nothing left to press R in.
  if kill -0 "$pid" 2>/dev/null; then
    xdotool windowfocus --sync "$wid" 2>/dev/null || true
    xdotool key r 2>/dev/null || true
  fi
  limit=$(( $(date +%s) + 20 ))
  while kill -0 "$pid" 2>/dev/null; do
    [ "$(date +%s)" -lt "$limit" ] || { kill "$pid"; fail "$name: houseview goes on after the fault"; }
    sleep 0.1
  done
  set +e
  wait "$pid"
  rc=$?
  set -e
  [ "$rc" -eq 1 ] || fail "$name: exit code $rc: $(cat err.txt)"
  grep -q "$message" err.txt || fail "$name: the message is not \"$message\": $(cat err.txt)"
  grep -q "cabin.TBB" err.txt || fail "$name: the message does not name the file: $(cat err.txt)"
done < "$T/cases.txt"
echo session-ok
SESSION

timeout 120 bash "$SRC/tests/e2e/xvfb_run.sh" bash "$T/session.sh" > "$T/session.log" 2>&1 ||
  { cat "$T/session.log" >&2; fail "the X session failed"; }
grep -q session-ok "$T/session.log" || { cat "$T/session.log" >&2; fail "the X session did not finish"; }
echo ok
