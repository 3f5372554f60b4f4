#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, and does nothing
# when every one of them is already present.
set -euo pipefail
packages=(
  build-essential cmake ninja-build clang libclang-rt-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libncurses-dev libpng-dev libvterm-dev zlib1g-dev
  # The library index of every manual: SQLite with its full-text search.
  libsqlite3-dev
  tmux
  # The shell line-editor tests of the hot keys (bash comes with the system).
  zsh
  # Picture pages: libchafa draws the graphics screen as sixel, kitty or
  # block symbols; the console fonts give the 8 x 14 and 8 x 16 code page
  # 437 glyphs of the graphics modes (default8x16 in console-data, the VGA
  # 8 x 14 in console-setup-linux); the tests decode sixel output with
  # libsixel's sixel2png.
  libchafa-dev libglib2.0-dev console-data console-setup-linux libsixel-bin
  bash-doc
  # The man page importer's formatter. Its tests read the man pages of ls,
  # grep and bash, which come with those packages unless the image leaves
  # /usr/share/man out (dpkg path-exclude); the tests skip then.
  man-db groff-base
  # The peer benchmark (make bench-peers): the programs it runs beside
  # tambo, its script and the compressor it measures the text with.
  less info pinfo python3 xz-utils
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
