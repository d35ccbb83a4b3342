#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need, only those missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ make pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6test6 libgl-dev qt6-svg-dev
  libx11-dev libxtst-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev libssl-dev openssl
  clang libclang-rt-dev
  xvfb openbox xdotool xclip x11-utils x11-xkb-utils trayer xterm
  shared-mime-info desktop-file-utils xdg-utils
  fonts-dejavu-core
  python3 python3-gi gir1.2-gtk-3.0 gdb ccache jq bc
  librsvg2-bin dpkg-dev file lintian appstream man-db libfile-mimeinfo-perl
  libwayland-dev libxkbcommon-dev qt6-wayland wayland-protocols
  sway wtype wl-clipboard grim waybar xdg-desktop-portal dbus-daemon
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq "${missing[@]}"
