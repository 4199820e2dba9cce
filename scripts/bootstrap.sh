#!/usr/bin/env bash
# Installs what the build and the tests need: missing Debian packages, then the npm
# dependencies of ui/, e2e/ and service/places/ (the address search's place index) from their
# lock files. Safe to run again and again.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

mapfile -t wanted < <(grep -vE '^\s*(#|$)' "$root/scripts/packages.txt")
missing=()
for pkg in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" || missing+=("$pkg")
done
if ((${#missing[@]})); then
  echo "Installing Debian packages: ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}"
fi

command -v node >/dev/null || { echo "Node.js 20 or newer is needed (node was not found)." >&2; exit 1; }

# npm ci only when the lock file changed since the last install.
for dir in ui e2e service/places; do
  marker="$root/$dir/node_modules/.package-lock.json"
  if [ ! -f "$marker" ] || [ "$root/$dir/package-lock.json" -nt "$marker" ]; then
    echo "Installing npm dependencies in $dir/"
    (cd "$root/$dir" && npm ci --no-audit --no-fund --loglevel=error)
  fi
done
