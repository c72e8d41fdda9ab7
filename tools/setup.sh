#!/usr/bin/env bash
# Installs what building and testing need on a Debian 12 machine, as root; installs only what is
# missing, so a second run is quick.
set -euo pipefail

packages=(
  cmake g++ make python3                       # the native build; python3 draws the icon
  pkg-config libgtkmm-4.0-dev                   # the native Linux program over GTK 4
  libgtest-dev libgmock-dev googletest          # unit tests; googletest's sources build the Windows tests
  libbenchmark-dev                              # benchmarks
  mmv rename                                    # rename_bench's comparison points (rename: the perl one)
  clang libclang-rt-14-dev                      # the fuzz targets (libFuzzer)
  g++-mingw-w64-i686-posix gcc-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-i686-dev
  wine wine32:i386                              # runs the 32-bit Windows program and its tests
  xvfb xauth x11-utils                          # a display of their own for the window tests
  weston                                        # a headless Wayland compositor of their own for the same tests on Wayland
  fonts-wqy-microhei                            # a CJK font for the window's texts
  locales                                       # localedef: the GBK code page under Wine, the clock's test locales
  dpkg-dev file                                 # the Debian package: dpkg-shlibdeps, and file, which CPack runs
  lintian desktop-file-utils appstream xdotool  # checks of the package, its metadata and its window; real input in the GTK tests
  x11-xserver-utils                             # xrdb: the window tests' text resolution (Xft.dpi)
  dbus at-spi2-core python3-pyatspi             # the window read through the accessibility bus, as a screen reader reads it
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" -ne 0 ]; then
    echo "tools/setup.sh: installing ${missing[*]} needs root (run it with sudo)" >&2
    exit 1
  fi
  dpkg --print-foreign-architectures | grep -qx i386 || dpkg --add-architecture i386
  apt-get update -q
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
