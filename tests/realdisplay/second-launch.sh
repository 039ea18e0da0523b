#!/bin/bash
# A second start over the same home: it exits 0, and the first run's main window, closed to its tray
# icon before, is mapped and visible again. Runs on an X server of its own with a tray (trayer),
# once over the session bus (under dbus-run-session), once over a socket in the runtime folder, and
# once from outside the session (as from su - or ssh): a second start with neither the first run's
# bus nor a runtime folder reaches it through its data folder.
# Prints how long each second start took; only its exit status and the window's state are checked,
# the bounds on every wait only keep a broken run from hanging.
#   xvfb-run -a -s -noreset tests/realdisplay/second-launch.sh build/reradaz
# (-noreset: the server would reset when the last client goes, between two steps, and turn the next
# one away)
set -u
app=${1:?the reradaz program}

fail() { echo "FAIL ($road): $*"; exit 1; }

# Until "$@" succeeds. A busy machine slows every step by any factor: only a hang runs out the bound.
hang=600
waitFor() { local until=$((SECONDS + hang)); while ((SECONDS < until)); do "$@" && return 0; sleep 0.1; done; return 1; }

# The visible window of process $1 that has the main window's size (the tray icon is small).
mainWindowOf() {
  local w width
  for w in $(xdotool search --onlyvisible --pid "$1" 2>/dev/null); do
    width=$(xdotool getwindowgeometry "$w" 2>/dev/null | sed -n 's/.*Geometry: \([0-9]*\)x.*/\1/p')
    [ "${width:-0}" -ge 1000 ] && { echo "$w"; return 0; }
  done
  return 1
}
hasMainWindow() { mainWindowOf "$1" >/dev/null; }
hasNoMainWindow() { ! mainWindowOf "$1" >/dev/null; }
hasTrayIcon() { [ "$(xdotool search --onlyvisible --pid "$1" 2>/dev/null | wc -l)" -ge 2 ]; }
isFocused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
# A key pressed in the main window of process $1, as the user would.
press() {
  local w
  w=$(mainWindowOf "$1") || return 1
  xdotool windowfocus "$w" && waitFor isFocused "$w" && xdotool key "$2"
}

# $3, when given, is "outside": the second start has no bus and no runtime folder.
oneRoad() {
  road=$1
  local expected=$2 outside=${3:-} rc started ms
  local -a secondEnv=()
  first='' tray=''
  work=$(mktemp -d /tmp/tarnby-second-launch-XXXXXX)
  trap 'kill $first $tray 2>/dev/null; rm -rf "$work"' EXIT
  export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share
  export XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/runtime
  export QT_LOGGING_RULES="com.tarnby.app.launch.info=true"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" && mkdir -m 0700 "$XDG_RUNTIME_DIR"

  trayer >/dev/null 2>&1 & tray=$!
  waitFor xdotool search --onlyvisible --class trayer >/dev/null || fail "the tray never showed"
  "$app" >"$work/first.log" 2>&1 & first=$!
  waitFor hasMainWindow "$first" || fail "the first run showed no main window"
  waitFor hasTrayIcon "$first" || fail "the first run's tray icon never showed"

  # Closed to its tray icon: the window is unmapped, the run goes on.
  press "$first" ctrl+w || fail "the key did not reach the window"
  waitFor hasNoMainWindow "$first" || fail "closing did not hide the window"
  kill -0 "$first" || fail "closing with a tray icon ended the run"

  # An address that leads nowhere also keeps the bus library from launching a bus of its own.
  [ "$outside" = outside ] && secondEnv=(-u XDG_RUNTIME_DIR DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus)
  started=$(date +%s%N)
  timeout "$hang" env "${secondEnv[@]}" "$app" >"$work/second.log" 2>&1
  rc=$?
  ms=$((($(date +%s%N) - started) / 1000000))
  echo "$road: the second start exited with $rc after $ms ms"
  [ "$rc" -eq 0 ] || fail "the second start exited with $rc: $(cat "$work/second.log")"
  grep -q "Handed over to the running app over $expected" "$work/second.log" || fail "no hand-over: $(cat "$work/second.log")"
  grep -q "Running app of this home, reached over .*$expected" "$work/first.log" || fail "not listening on $expected: $(cat "$work/first.log")"
  waitFor hasMainWindow "$first" || fail "the first run's window did not come back"
  echo "$road: the first run's window is mapped and visible again"

  press "$first" ctrl+q || fail "the key did not reach the window"
  wait "$first"
  rc=$?
  first=''
  [ "$rc" -eq 0 ] || fail "the first run exited with $rc"
}

if [ "${2:-}" = --road ]; then
  oneRoad "$3" "$4" "${5:-}"
  exit $?
fi
for tool in trayer xdotool; do
  command -v $tool >/dev/null || { echo "SKIP: $tool is not installed"; exit 77; }
done
status=0
# No bus here: an address that leads nowhere also keeps the bus library from launching one.
env DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/bus "$0" "$app" --road socket "a socket in the runtime folder" || status=1
if command -v dbus-run-session >/dev/null; then
  dbus-run-session -- "$0" "$app" --road bus "the session bus" || status=1
  dbus-run-session -- "$0" "$app" --road outside "a socket in the data folder" outside || status=1
else
  echo "SKIP (bus): dbus-run-session is not installed"
fi
exit $status
