#!/usr/bin/env bash
# Installs the Debian packages the build needs, and any named as arguments, only those that are missing.
set -euo pipefail
packages=(build-essential cmake ninja-build qtbase5-dev libqt5svg5-dev libqwt-qt5-dev zlib1g-dev xvfb xauth poppler-utils ghostscript qt5-image-formats-plugins "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
