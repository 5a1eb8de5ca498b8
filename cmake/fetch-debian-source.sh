#!/usr/bin/env bash
# Fetches a Debian source package into the git-ignored cache .cache/debsrc/<pkg>/
# and prints the unpacked source folder. The source index is enabled through a
# private apt configuration derived from the machine's own "deb" entries, so
# no mirror host is written down here and the system's apt setup stays as is.
#   fetch-debian-source.sh PKG          fetch (once) and print the folder
#   fetch-debian-source.sh --check PKG  fetch and verify the folder has sources
set -euo pipefail

check=0
if [ "${1:-}" = "--check" ]; then check=1; shift; fi
pkg="${1:?package name}"

root="$(cd "$(dirname "$0")/.." && pwd)"
cache="${ORVA_SOURCE_CACHE:-$root/.cache/debsrc}"
apt_dir="$cache/.apt"
dest="$cache/$pkg"

find_unpacked() {
  [ -d "$dest" ] || return 0
  find "$dest" -mindepth 1 -maxdepth 1 -type d -name "${pkg}-*" | sort | tail -n 1
}

# When the archive serves the signed .dsc and the upstream tarball but not Debian's packaging
# tarball, the upstream tarball is unpacked on its own once its SHA-256 matches the .dsc. The
# build compiles the upstream files with its own settings and patches, so Debian's packaging is
# not needed for it.
unpack_upstream_only() {
  local dsc orig sum
  dsc="$(find "$dest" -maxdepth 1 -name "${pkg}_*.dsc" | sort | tail -n 1)"
  orig="$(find "$dest" -maxdepth 1 -name "${pkg}_*.orig.tar.*" | sort | tail -n 1)"
  [ -n "$dsc" ] && [ -n "$orig" ] || return 1
  sum="$(sha256sum "$orig" | cut -d' ' -f1)"
  grep -qE "^ $sum [0-9]+ $(basename "$orig")\$" "$dsc" || {
    echo "fetch-debian-source: $(basename "$orig") does not match $(basename "$dsc")" >&2
    return 1
  }
  echo "fetch-debian-source: $pkg unpacked from its upstream tarball (no Debian packaging served)" >&2
  tar -xf "$orig" -C "$dest"
}

src="$(find_unpacked)"
if [ -z "$src" ]; then
  mkdir -p "$apt_dir/lists/partial" "$apt_dir/sources.list.d" "$dest"
  : > "$apt_dir/sources.list"
  # Derive deb-src entries from the deb entries the machine already uses.
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    sed -E 's/^Types:.*/Types: deb-src/' "$f" > "$apt_dir/sources.list.d/$(basename "$f")"
  done
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^deb ' /etc/apt/sources.list | sed -E 's/^deb /deb-src /' > "$apt_dir/sources.list" || true
  fi
  opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list"
        -o "Dir::Etc::SourceParts=$apt_dir/sources.list.d"
        -o "Dir::State::Lists=$apt_dir/lists"
        -o "Debug::NoLocking=1"
        -o "APT::Sandbox::User=root")
  apt-get "${opts[@]}" update -qq >&2
  if ! (cd "$dest" && apt-get "${opts[@]}" source -qq "$pkg" >&2); then
    unpack_upstream_only
  fi
  src="$(find_unpacked)"
fi

if [ -z "$src" ]; then
  echo "fetch-debian-source: no unpacked source for $pkg" >&2
  exit 1
fi
if [ $check -eq 1 ]; then
  n=$(find "$src" -name '*.c' | wc -l)
  [ "$n" -gt 0 ] || { echo "fetch-debian-source: $src holds no C sources" >&2; exit 1; }
  echo "$pkg: $n C files in $src"
else
  echo "$src"
fi
