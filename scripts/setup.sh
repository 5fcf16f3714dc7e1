#!/usr/bin/env bash
# Installs every Debian 12 package that building, testing and running Lotscope needs.
# Idempotent: prints nothing and touches nothing when everything is already installed.
set -euo pipefail

# qt6-charts-dev draws the 落札相場 histogram; its CMake package needs libqt6opengl6-dev, which
# Debian 12 does not pull in with it.
packages=(
    build-essential cmake ninja-build pkg-config
    qt6-base-dev qt6-charts-dev libqt6opengl6-dev libgl-dev qt6-translations-l10n
    libcurl4-openssl-dev libsqlite3-dev sqlite3 libssl-dev openssl libxml2-dev libgumbo-dev
    libsimdjson-dev nlohmann-json3-dev
    libgtest-dev libgmock-dev libbenchmark-dev libcpp-httplib-dev
    clang libclang-rt-14-dev clang-format clang-tidy
    dbus dbus-daemon dbus-x11 xvfb xauth
    fonts-ipafont-gothic ca-certificates time
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -qq
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
