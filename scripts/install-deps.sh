#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the viewer need.
# Quick no-op when every package is already present.
set -euo pipefail

packages=(
  cmake ninja-build ccache g++ clang libclang-rt-14-dev clang-format-14 lld
  tcl8.6-dev tk8.6-dev blt blt-dev itcl3 itcl3-dev itk3 itk3-dev tix tix-dev tk-table
  tclx8.4 tclx8.4-dev zlib1g-dev libdeflate-dev xvfb xauth libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev
  imagemagick x11-apps x11-utils
  g++-multilib qemu-user gdb libdw-dev
  libsystemc-dev:i386
  zlib1g-dev:i386 bwidget iwidgets4
  make pkg-config
  inotify-tools
)

# One query for all: each installed package by its name with its
# architecture, and by its bare name where that is the native one or "all".
native=$(dpkg --print-architecture)
declare -A installed=()
while read -r name arch state; do
  [ "$state" = installed ] || continue
  installed[$name:$arch]=1
  if [ "$arch" = "$native" ] || [ "$arch" = all ]; then installed[$name]=1; fi
done < <(dpkg-query -W -f='${Package} ${Architecture} ${db:Status-Status}\n' "${packages[@]}" 2>/dev/null || true)
missing=()
for p in "${packages[@]}"; do
  [ -n "${installed[$p]:-}" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
# The simulated program of the real-program tests is 32-bit SystemC: its
# library comes from the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
fi
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
