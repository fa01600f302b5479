#!/usr/bin/env bash
# Installs the Debian 12 packages the toolkit and its tests need, if missing.
set -euo pipefail
packages=(build-essential cmake pkg-config libgtkmm-2.4-dev libgtk2.0-dev
  libcpp-httplib-dev libpugixml-dev libminizip-dev zlib1g-dev
  libgtest-dev googletest xvfb xauth imagemagick clang unzip)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
