#!/usr/bin/env bash
# Installs the build into a staging directory under another prefix, checks the bin/ link and the
# icon, starts the installed program (null audio, under the suite's display) and ends it with SIGTERM.
set -euo pipefail
build=$1
stage=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-install-XXXXXX")
app_pid=
cleanup() {
  [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null || true
  rm -rf "$stage"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

prefix=/opt/vantrel-elsewhere
DESTDIR="$stage/root" cmake --install "$build" --prefix "$prefix" >"$stage/install.log"
root="$stage/root$prefix"

link="$root/bin/vantrel"
[ -L "$link" ] || fail "no link at bin/vantrel"
case "$(readlink "$link")" in
  /*) fail "the link is absolute: $(readlink "$link")" ;;
esac
[ -x "$(readlink -f "$link")" ] || fail "bin/vantrel points nowhere: $(readlink "$link")"
[ -d "$(dirname "$(readlink -f "$link")")/Vantrel.app" ] || fail "no bundle beside the program"

# The icon is installed in the directory of the size it really has (PNG header: width, height).
icon="$root/share/icons/hicolor/256x256/apps/vantrel.png"
[ -f "$icon" ] || fail "no icon at $icon"
size=$(od -An -tu1 -j16 -N8 "$icon" | awk '{print $3*256+$4 "x" $7*256+$8}')
[ "$size" = "256x256" ] || fail "the icon installed as 256x256 is $size"
grep -q '^Exec=vantrel ' "$root/share/applications/vantrel.desktop" || fail "the desktop entry names a fixed path"

# Started through the link, as a user would start it from PATH.
mkdir -p "$stage/home"
out="$stage/out.log"
env HOME="$stage/home" XDG_CONFIG_HOME="$stage/home/config" XDG_DATA_HOME="$stage/home/data" \
  VANTREL_AUDIO=null JACK_DEFAULT_SERVER="vantrel-no-server-$$" PATH="$root/bin:$PATH" \
  vantrel >"$out" 2>"$stage/err.log" &
app_pid=$!
for _ in $(seq 300); do
  grep -q '^Starting audiobus stuff:' "$out" && break
  kill -0 "$app_pid" 2>/dev/null || { cat "$stage/err.log" >&2; fail "the installed program ended early"; }
  sleep 0.1
done
grep -q '^Starting audiobus stuff:' "$out" || { cat "$stage/err.log" >&2; fail "the installed program never launched"; }
kill -TERM "$app_pid"
status=0
wait "$app_pid" || status=$?
app_pid=
[ "$status" -eq 0 ] || fail "exit status $status after SIGTERM"
[ -f "$stage/home/data/vantrel/Orsavik.sqlite" ] || fail "no store written at termination"
echo "installed under $prefix, started through bin/vantrel, ended cleanly"
