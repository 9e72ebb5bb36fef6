#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the viewer need.
# Quick no-op when every package is already present.
set -euo pipefail

packages=(
  cmake ninja-build ccache g++ clang libclang-rt-14-dev
  tcl8.6-dev tk8.6-dev blt blt-dev itcl3 itcl3-dev itk3 itk3-dev tix tix-dev tk-table
  tclx8.4 tclx8.4-dev zlib1g-dev libdeflate-dev xvfb xauth libgtest-dev libgmock-dev libbenchmark-dev
  imagemagick x11-apps x11-utils
  g++-multilib qemu-user gdb libdw-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
