#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; does nothing when they are present.
set -euo pipefail
PACKAGES=(
  cmake g++ pkg-config ninja-build ccache git python3
  qt6-base-dev libqt6opengl6-dev qt6-charts-dev qt6-svg-dev qcoro-qt6-dev
  libserialport-dev libsqlite3-dev sqlite3 libprotobuf-dev protobuf-compiler
  nlohmann-json3-dev libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev lld
  fonts-dejavu-core fonts-material-design-icons-iconfont fonts-noto-color-emoji libxkbcommon-dev xvfb xauth
  python3-can can-utils
)
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
