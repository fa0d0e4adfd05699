#!/usr/bin/env bash
# Installs the Debian packages that building, testing and running retefuente
# need, only those that are missing. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake pkg-config
  libsqlite3-dev sqlite3
  libxxhash-dev libxlsxwriter-dev python3-openpyxl
  libcairo2-dev fonts-liberation fontconfig
  libgtest-dev libgmock-dev googletest
  poppler-utils qpdf libwmf-bin fonts-urw-base35 faketime
  dpkg-dev
  cups-client
  postgresql libpq-dev
  clang libclang-rt-14-dev
  clang-format clang-tidy
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "setup: installing ${missing[*]}" >&2
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
