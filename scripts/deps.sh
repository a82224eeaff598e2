#!/usr/bin/env bash
# The one list of system packages that building, running and testing the game need.
# Installs only what is missing; does nothing when everything is present.
set -euo pipefail

PACKAGES=(
  cmake
  ninja-build
  g++
  pkg-config
  googletest
  libgtest-dev
  libgmock-dev
  libbenchmark-dev
  libglm-dev
  libsqlite3-dev
  libcurl4-openssl-dev
  ca-certificates
  libzip-dev
  zlib1g-dev
  libcpp-httplib-dev
  libssl-dev
  libogg-dev
  libvorbis-dev
  libopusfile-dev
  libstb-dev
  libtinygltf-dev
  libsimdjson-dev
  nginx
  curl
  nlohmann-json3-dev
  fonts-dejavu-core
  libsdl2-dev
  libgles-dev
  libimgui-dev
  libegl-dev
  libgl1-mesa-dri
  libegl-mesa0
  libegl1
  libgles2
  libkissfft-dev
  libsndfile1-dev
  libaubio-dev
  libfluidsynth-dev
  fluidsynth
  fluid-soundfont-gm
  libpulse-dev
  clang
  libclang-rt-14-dev
)

missing=()
for pkg in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  if [[ "$status" != "install ok installed" ]]; then
    missing+=("$pkg")
  fi
done

if [[ ${#missing[@]} -eq 0 ]]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
if [[ $(id -u) -eq 0 ]]; then
  SUDO=()
else
  SUDO=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${SUDO[@]}" apt-get update
"${SUDO[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
