#!/usr/bin/env bash
# Installs the Debian packages Kesmo needs to build, run and test, when missing.
# Usage: scripts/deps.sh [build|test|bench|screenshots|fuzz]
set -euo pipefail

want=(cmake g++ pkg-config libsdl2-dev libpulse-dev libncurses-dev unifont libasound2-dev)
# The sound servers a desktop plays through, run privately by the sound test.
servers=(pulseaudio pulseaudio-utils pipewire pipewire-pulse wireplumber dbus-daemon)
case "${1:-build}" in
  test) want+=(googletest libgtest-dev libgmock-dev xvfb xautomation x11-utils tmux sox desktop-file-utils appstream "${servers[@]}" kitty python3) ;;
  bench) want+=(googletest libgtest-dev libgmock-dev libbenchmark-dev xvfb xautomation tmux sox libcw-dev time libxdamage-dev cwcp multimon-ng "${servers[@]}") ;;
  screenshots) want+=(xvfb xautomation x11-apps x11-utils imagemagick) ;;
  fuzz) want+=(clang libclang-rt-14-dev) ;;
esac

missing=()
for p in "${want[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    # Neither root nor sudo: say what to run as root, and stop.
    echo "Kesmo needs these Debian packages, which are not installed: ${missing[*]}" >&2
    echo "Installing them needs root, and sudo is not available. As root, run:" >&2
    echo "    apt-get install -y --no-install-recommends ${missing[*]}" >&2
    echo "then run this command again." >&2
    exit 1
  fi
  sudo="sudo"
fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
