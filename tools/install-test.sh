#!/usr/bin/env bash
# Installs the Linux program from a fresh optimised build of the program's target alone, as the
# README's run command (tools/run.sh) builds it: into a temporary prefix, and staged under a
# temporary root (DESTDIR), each time every file the package holds and nothing missing. Needs what
# tools/setup.sh installs; changes nothing outside build/install-test and temporary folders.
set -euo pipefail
cd "$(dirname "$0")/.."

fail() {
  echo "tools/install-test.sh: FAILED: $*" >&2
  exit 1
}
step() { echo "== install-test: $*"; }

build=build/install-test
prefix=$(mktemp -d /tmp/tarvane-install-prefix.XXXXXX)
root=$(mktemp -d /tmp/tarvane-install-root.XXXXXX)
trap 'rm -rf "$prefix" "$root"' EXIT

# A build directory of its own, so that nothing another build made can stand in for a file that
# the program's target does not build.
step "build the program alone in $build"
rm -rf "$build"
cmake --preset linux-bench -B "$build"
cmake --build "$build" -j"$(nproc)" --target tarvane

# What the package holds, under a prefix.
installed=(
  bin/tarvane
  share/applications/invalid.tarvane.Tarvane.desktop
  share/metainfo/invalid.tarvane.Tarvane.metainfo.xml
  share/icons/hicolor/32x32/apps/tarvane.png
  share/icons/hicolor/48x48/apps/tarvane.png
  share/icons/hicolor/128x128/apps/tarvane.png
  share/icons/hicolor/256x256/apps/tarvane.png
  share/man/man1/tarvane.1.gz
  share/doc/tarvane/changelog.gz
  share/doc/tarvane/copyright
)

# Every file under `dir` is one of those, and each of those is there: the manual page and the
# changelog whole.
check_tree() {
  local dir=$1 what=$2 f
  for f in "${installed[@]}"; do
    [ -f "$dir/$f" ] || fail "$what: not installed: $f"
  done
  [ "$(find "$dir" -type f | wc -l)" = "${#installed[@]}" ] ||
    fail "$what: other files installed: $(find "$dir" -type f | sed "s|^$dir/||" | sort | tr '\n' ' ')"
  gzip -t "$dir/share/man/man1/tarvane.1.gz" "$dir/share/doc/tarvane/changelog.gz" ||
    fail "$what: a compressed document is broken"
  [ -x "$dir/bin/tarvane" ] || fail "$what: bin/tarvane is not executable"
}

step "cmake --install $build --prefix $prefix"
cmake --install "$build" --prefix "$prefix" || fail "the install into $prefix stopped"
check_tree "$prefix" "--prefix"
# The install's own record names only files that are there.
while read -r f; do
  [ -f "$f" ] || fail "install_manifest.txt names a missing $f"
done <"$build/install_manifest.txt"

step "DESTDIR=$root cmake --install $build --prefix /usr/local"
DESTDIR="$root" cmake --install "$build" --prefix /usr/local || fail "the staged install stopped"
check_tree "$root/usr/local" "DESTDIR"
[ "$(find "$root" -type f | wc -l)" = "${#installed[@]}" ] || fail "DESTDIR: files outside the prefix"

echo "== install-test: passed"
