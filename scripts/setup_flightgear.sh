#!/usr/bin/env bash
# Installs what the test against a real FlightGear needs, when it is missing:
# FlightGear itself (with its aircraft and scenery data, about 1.5 GB), a
# virtual X server to run it headless and a D-Bus session for it. Kept apart
# from scripts/setup.sh so that the main install stays lean; the FlightGear
# test calls it. Run as root, or as a user with sudo.
set -euo pipefail

packages=(flightgear xvfb xauth dbus dbus-daemon)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
((${#missing[@]} == 0)) && exit 0

as_root=()
if [ "$(id -u)" -ne 0 ]; then
  as_root=(sudo)
fi
echo "Installing: ${missing[*]}"
"${as_root[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
