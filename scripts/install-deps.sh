#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the run need. Idempotent; works as root
# or through sudo.
set -euo pipefail
PKGS=(
  build-essential cmake ninja-build ccache clang lld pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev qt6-multimedia-dev
  qt6-webengine-dev qt6-webchannel-dev qt6-translations-l10n
  libcurl4-openssl-dev libssl-dev libjsoncpp-dev libcjson-dev libeasyloggingpp-dev
  zlib1g-dev libminizip-dev libsqlite3-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libxcb-xtest0-dev libx11-dev
  opencc xvfb xauth fonts-wqy-zenhei fonts-liberation2 openssl ca-certificates
  locales
)
SUDO=""
if [ "$(id -u)" != 0 ]; then SUDO="sudo"; fi
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -q
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
# The number tests run the program under a comma locale as well as the C one: de_DE.UTF-8 is
# generated when the machine does not have it yet.
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "Generating the de_DE.UTF-8 locale"
  if ! grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen 2>/dev/null; then
    echo 'de_DE.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
  fi
  $SUDO locale-gen
fi
