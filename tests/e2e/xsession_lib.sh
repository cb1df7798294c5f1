# Shared steps of the frameplan window sessions under Xvfb (sourced by
# app_xsession and input_xsession). xs_require and xs_run are used by the
# test itself; the session script it runs sources this file too and uses
# xs_start, press and xs_close_yes.

# xs_require: the X tools and the close-request helper must be there.
xs_require() {
  for tool in Xvfb xauth xdotool xwininfo; do
    command -v "$tool" >/dev/null || fail "$tool is not installed (scripts/deps.sh installs it)"
  done
  WMCLOSE="$BUILD/tests/wmclose"
  [ -x "$WMCLOSE" ] || fail "the close-request helper $WMCLOSE is not built"
}

# xs_run SCRIPT: runs the session script on a private display; the exit code
# of frameplan is then in exit.code and must be 0.
xs_run() {
  FRAMEPLAN="$FRAMEPLAN" WMCLOSE="$WMCLOSE" XS_LIB="$SRC/tests/e2e/xsession_lib.sh" \
    timeout 120 bash "$SRC/tests/e2e/xvfb_run.sh" bash "$1" \
    || { cat frameplan.err >&2 || true; fail "the window session failed"; }
  [ "$(cat exit.code)" = 0 ] || { cat frameplan.err >&2; fail "frameplan ended with exit code $(cat exit.code)"; }
}

xs_window() { xwininfo -root -tree | awk '/\("frameplan" "frameplan"\)/ {print $1; exit}'; }

# xs_start: starts frameplan, waits for its window and focuses it (sets pid, win).
xs_start() {
  "$FRAMEPLAN" > frameplan.out 2> frameplan.err &
  pid=$!
  win=
  for _ in $(seq 100); do
    win=$(xs_window)
    [ -n "$win" ] && break
    sleep 0.1
  done
  [ -n "$win" ] || { echo "no frameplan window appeared" >&2; kill "$pid"; exit 1; }
  # The window may be created again while it is shown maximised: take the
  # one that is there once it has settled.
  sleep 1
  win=$(xs_window)
  xdotool windowfocus --sync "$win" 2>/dev/null || xdotool windowfocus "$win"
}

press() { for k in "$@"; do xdotool key "$k"; sleep 0.15; done; }

# xs_close_yes: asks the window to close, answers the program's own close
# prompt (drawn in the window) with Enter, which is "Да", typed into the
# focused window like every other key, and writes frameplan's exit code to
# exit.code.
xs_close_yes() {
  "$WMCLOSE" "$win"
  sleep 0.5
  xdotool key Return
  set +e
  wait "$pid"
  echo $? > exit.code
}
