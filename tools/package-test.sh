#!/usr/bin/env bash
# Builds the Debian package of the Linux program from the optimised build and checks it: its
# control data, lintian, the installed desktop entry and AppStream metadata, and the installed
# program's window on the display in DISPLAY. Needs what tools/setup.sh installs; changes nothing
# outside build/ and a temporary folder.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "tools/package-test.sh: FAILED: $*" >&2
  exit 1
}
step() { echo "== package-test: $*"; }

[ -n "${DISPLAY:-}" ] || fail "no display: set DISPLAY (source tools/xvfb.sh)"
export GDK_BACKEND=x11

step "build"
cmake --workflow --preset deb
grep -qx 'CMAKE_BUILD_TYPE:STRING=Release' build/linux-bench/CMakeCache.txt ||
  fail "build/linux-bench is not an optimised (Release) build"
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' build/linux-bench/CPackConfig.cmake)
[ "$version" = 1.0.0.2 ] || fail "package version '$version', expected the program's 1.0.0.2"
deb=build/linux-bench/tarvane_${version}_$(dpkg --print-architecture).deb
[ -f "$deb" ] || fail "$deb was not built"

step "control data"
dpkg-deb --info "$deb"
[ "$(dpkg-deb --field "$deb" Package)" = tarvane ] || fail "package name"
[ "$(dpkg-deb --field "$deb" Version)" = "$version" ] || fail "package version"
depends=$(dpkg-deb --field "$deb" Depends)
grep -Eq '(^|, )libgtkmm-4\.0-[0-9]+ \(>= [0-9.]+\)' <<<"$depends" ||
  fail "Depends lacks gtkmm's library: $depends"
grep -Eq '(^|, )libc6 \(>= ' <<<"$depends" || fail "Depends lacks libc6: $depends"
# What dpkg-shlibdeps found must be installable here, where the program was built.
apt-get --simulate -q install "./$deb" >/dev/null || fail "the dependencies do not resolve here"

step "lintian"
lintian --display-info --fail-on error "$deb" || fail "lintian reports errors"

# Installed by dpkg into a root of its own. The root holds no other package, so dpkg is told to
# install despite the dependencies; the program then runs on this machine's libraries.
root=$(mktemp -d /tmp/tarvane-package-root.XXXXXX)
program_pid=
cleanup() {
  if [ -n "$program_pid" ]; then
    kill "$program_pid" 2>/dev/null || true
    wait "$program_pid" 2>/dev/null || true
  fi
  rm -rf "$root"
}
trap cleanup EXIT
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
step "install into $root"
dpkg --root="$root" --log=/dev/null --force-depends -i "$deb" 2>"$root/dpkg.err" ||
  { cat "$root/dpkg.err" >&2; fail "dpkg could not install the package"; }
[ "$(dpkg-query --admindir="$root/var/lib/dpkg" -W -f='${Status}' tarvane)" = \
  "install ok installed" ] || fail "dpkg did not mark the package installed"

# One application ID names the metainfo, the desktop entry it launches, and the window.
metainfo=("$root"/usr/share/metainfo/*.metainfo.xml)
[ ${#metainfo[@]} = 1 ] && [ -f "${metainfo[0]}" ] || fail "expected one metainfo file"
app_id=$(basename "${metainfo[0]}" .metainfo.xml)
desktop="$root/usr/share/applications/$app_id.desktop"
for f in "$root/usr/bin/tarvane" "$desktop" "$root/usr/share/doc/tarvane/copyright" \
  "$root/usr/share/doc/tarvane/changelog.gz" "$root/usr/share/man/man1/tarvane.1.gz"; do
  [ -f "$f" ] || fail "not installed: ${f#"$root"}"
done
for size in 32 48 128 256; do
  icon="$root/usr/share/icons/hicolor/${size}x${size}/apps/tarvane.png"
  file "$icon" | grep -q "PNG image data, $size x $size" || fail "icon ${icon#"$root"}"
done
file "$root/usr/bin/tarvane" | grep -q 'ELF.*, stripped' || fail "/usr/bin/tarvane is not a stripped ELF"
grep -q "<id>$app_id</id>" "${metainfo[0]}" || fail "metainfo id is not $app_id"
grep -q "<launchable type=\"desktop-id\">$app_id.desktop</launchable>" "${metainfo[0]}" ||
  fail "metainfo does not launch $app_id.desktop"
grep -qx 'Exec=tarvane' "$desktop" || fail "desktop entry does not run tarvane"
grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' \
  "$root/usr/share/doc/tarvane/copyright" || fail "copyright file is not machine-readable"

step "desktop-file-validate, appstreamcli validate"
desktop-file-validate "$desktop" || fail "desktop-file-validate"
appstreamcli validate --no-net "${metainfo[0]}" || fail "appstreamcli validate"
appstreamcli validate-tree --no-net "$root" || fail "appstreamcli validate-tree"

step "start the installed program on $DISPLAY"
XDG_DATA_DIRS="$root/usr/share:/usr/share" "$root/usr/bin/tarvane" >"$root/program.log" 2>&1 &
program_pid=$!
# What the program does once it runs comes when it comes: each check waits for it, up to a
# patience far beyond what a loaded machine takes, and only then fails.
patience_s=60
# Runs "$@" until it succeeds, the program ends, or the patience runs out.
wait_for() {
  local deadline=$((SECONDS + patience_s))
  until "$@"; do
    kill -0 "$program_pid" 2>/dev/null || { cat "$root/program.log" >&2; fail "tarvane ended"; }
    [ "$SECONDS" -lt "$deadline" ] || return 1
    sleep 0.1
  done
}
window=
found_window() {
  window=$(xdotool search --onlyvisible --pid "$program_pid" --name '^Tarvane$' 2>/dev/null |
    head -n1) || true
  [ -n "$window" ]
}
wait_for found_window ||
  { cat "$root/program.log" >&2; fail "no window of tarvane within $patience_s s"; }
# Each tool's output is read whole before it is searched: `grep -q` leaves at its first match, and
# a writer still writing then dies of SIGPIPE, which pipefail would report as a failed check.
info=$(xwininfo -id "$window")
grep -q 'Map State: IsViewable' <<<"$info" || fail "the window is not shown"
wm_class=$(xprop -id "$window" WM_CLASS)
[ "$wm_class" = "WM_CLASS(STRING) = \"$app_id\", \"$app_id\"" ] ||
  fail "window's $wm_class does not name $app_id"
# The window's icon comes from the installed icon theme, as a property of the window that is
# awaited like the window itself. Its text is 40 kB: xprop writes it in several pieces.
has_icon() {
  local icon
  icon=$(xprop -id "$window" _NET_WM_ICON 2>/dev/null) || return 1
  grep -q 'Icon (32 x 32)' <<<"$icon"
}
wait_for has_icon || fail "the window has no icon within $patience_s s"
echo "window $window: $wm_class, with its icon"

echo "== package-test: $deb passed"
