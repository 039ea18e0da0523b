#!/bin/bash
# A start as root over another user's home, on a display: the reason on the terminal, then in a
# dialog; the home byte for byte as before while the dialog shows and after it is closed, though the
# home holds fonts of the user's own, which the toolkit would make a cache for in the home it runs
# with; closing the dialog ends the start with a non-zero status. Runs in a mount namespace of its
# own where root's home is an empty tmpfs, so what the dialog's toolkit writes there goes with it,
# and the system's font caches are read-only, so nothing is added to them.
# Then a user's start over a home where such a run left the settings as root's: a notice over the
# window names them and the command that gives them back (its picture goes to $TARNBY_PICTURES when
# set), and the settings stay as they were.
# The bounds on every wait only keep a broken run from hanging.
#   xvfb-run -a tests/realdisplay/root-start.sh build/reradaz
set -u
app=${1:?the reradaz program}

fail() { echo "FAIL: $*"; exit 1; }
# Until "$@" succeeds, for at most 60 s.
waitFor() { local i; for ((i = 0; i < 600; i++)); do "$@" && return 0; sleep 0.1; done; return 1; }

if [ "${2:-}" != --inside ]; then
  [ "$(id -u)" -eq 0 ] || { echo "SKIP: a start as root needs root"; exit 77; }
  command -v xdotool >/dev/null || { echo "SKIP: xdotool is not installed"; exit 77; }
  unshare --mount --propagation private true 2>/dev/null || { echo "SKIP: no mount namespace of its own"; exit 77; }
  exec unshare --mount --propagation private "$0" "$app" --inside
fi

rootHome=$(getent passwd 0 | cut -d: -f6)
[ -n "$rootHome" ] || fail "root has no home in the password database"
mount -t tmpfs -o mode=0700 tmpfs "$rootHome" || fail "cannot put a tmpfs over $rootHome"
# The system's font caches, read-only: the toolkit then keeps what it makes in the home's cache folder.
for cache in /var/cache/fontconfig; do
  [ -d "$cache" ] || continue
  mount --bind "$cache" "$cache" && mount -o remount,bind,ro "$cache" || fail "cannot make $cache read-only"
done

pid=''
work=$(mktemp -d /tmp/tarnby-root-start-XXXXXX)
trap '[ -n "$pid" ] && kill $pid 2>/dev/null; rm -rf "$work"' EXIT
chmod 0755 "$work"
home=$work/home
mkdir -p "$home/.config/tarnby" "$home/.local/share/MirelsCleaner" "$home/.local/share/fonts" "$home/Documents"
echo '<plist><dict/></plist>' >"$home/.config/tarnby/com.tarnby.app.plist"
echo 'dear' >"$home/Documents/letter"
font=$(fc-list --format '%{file}\n' 2>/dev/null | grep -m1 -E '\.(otf|ttf)$')
[ -n "$font" ] && cp "$font" "$home/.local/share/fonts/"
chown -R nobody: "$home"

# Every entry with its kind, mode, owner, size, times and bytes.
listing() {
  find "$home" -printf '%P %y %m %U:%G %s %T@ %C@ %l\n' | sort
  find "$home" -type f -print0 | sort -z | xargs -0 -r sha256sum
}
before=$(listing)

env -i PATH=/usr/bin:/bin LC_ALL=C.UTF-8 DISPLAY="$DISPLAY" XAUTHORITY="${XAUTHORITY:-}" \
  ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} HOME="$home" XDG_CONFIG_HOME="$home/.config" \
  XDG_DATA_HOME="$home/.local/share" XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" \
  "$app" >"$work/out" 2>&1 &
pid=$!

dialogOf() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -1; }
hasDialog() { [ -n "$(dialogOf)" ]; }
isFocused() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
waitFor hasDialog || fail "no dialog showed: $(cat "$work/out")"
dialog=$(dialogOf)
echo "the dialog: $(xdotool getwindowname "$dialog")"
grep -q "started as root over another user's home: $home belongs to nobody" "$work/out" ||
  fail "the terminal was not told why: $(cat "$work/out")"
[ "$(listing)" = "$before" ] || fail "the home changed while the dialog showed: $(diff <(echo "$before") <(listing))"

xdotool windowfocus "$dialog" && waitFor isFocused "$dialog" && xdotool key Return || fail "the key did not reach the dialog"
wait "$pid"
rc=$?
pid=''
[ "$rc" -eq 1 ] || fail "the start exited with $rc, not 1"
[ "$(listing)" = "$before" ] || fail "the home changed: $(diff <(echo "$before") <(listing))"
echo "the home is as it was; the start exited with $rc"

user=$work/user
settings=$user/.config/tarnby/com.tarnby.app.plist
mkdir -p "$(dirname "$settings")"
echo '<plist><dict><key>onboardingCompleted</key><true/></dict></plist>' >"$settings"
chown -R nobody: "$user"
chown root: "$settings"
chmod 0600 "$settings"
settingsBefore=$(stat -c '%U %a %s %Y' "$settings"; sha256sum <"$settings")
# The display's key, where "nobody" can read it.
auth=$work/xauthority
: >"$auth"
[ -n "${XAUTHORITY:-}" ] && cp "$XAUTHORITY" "$auth"
chown nobody "$auth"
setpriv --reuid=nobody --regid=nogroup --clear-groups \
  env -i PATH=/usr/bin:/bin LC_ALL=C.UTF-8 DISPLAY="$DISPLAY" XAUTHORITY="$auth" \
  ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} HOME="$user" "$app" >"$work/user-out" 2>&1 &
pid=$!
title="Some of Reradaz's files belong to root"
noticeOf() { xdotool search --all --onlyvisible --pid "$pid" --name "^$title" 2>/dev/null | head -1; }
hasNotice() { [ -n "$(noticeOf)" ]; }
waitFor hasNotice || fail "no notice showed: $(cat "$work/user-out")"
notice=$(noticeOf)
windowsShown() { [ "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l)" -ge 2 ]; }
waitFor windowsShown || fail "the notice showed without the window: $(for w in $(xdotool search --pid "$pid"); do xdotool getwindowname "$w"; done)"
mend="sudo chown -R nobody: '$user/.config/tarnby'"
grep -qF "$mend" "$work/user-out" || fail "the log does not give the command: $(cat "$work/user-out")"
if [ -n "${TARNBY_PICTURES:-}" ]; then
  mkdir -p "$TARNBY_PICTURES"
  sleep 0.5
  import -window "$notice" "$TARNBY_PICTURES/left-by-root.png" || fail "no picture of the notice"
fi
kill -TERM "$pid"
wait "$pid"
pid=''
[ "$(stat -c '%U %a %s %Y' "$settings"; sha256sum <"$settings")" = "$settingsBefore" ] || fail "the settings left as root's changed"
echo "the user's start said how to give the settings back and kept them as they were"
