#!/usr/bin/env bash
# Builds the C libraries the web build links (zlib, libpng, jansson, SQLite) for
# WebAssembly with Debian's emcc, from Debian's own source packages, and caches the
# result. Emscripten's ports would download their sources, which these machines cannot.
#
#   tools/web/deps.sh [JOBS]      prints the prefix (include/, lib/) on its last line
#
# The prefix lives in ${PELORA_WEB_CACHE:-~/.cache/pelora/web}/deps-KEY, KEY being a hash
# of this script and of the emcc version: a later run with both unchanged reuses it
# without touching the network. VERSIONS in the prefix names the sources it was built from.
set -euo pipefail

JOBS=${1:-$(nproc 2>/dev/null || echo 2)}
CACHE=${PELORA_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pelora/web}
HERE=$(cd "$(dirname "$0")" && pwd)
command -v emcc >/dev/null || { echo "deps.sh: emcc not found (apt-get install emscripten)" >&2; exit 1; }

KEY=$( (cat "$HERE/deps.sh"; emcc --version 2>/dev/null | head -1) | sha256sum | cut -c1-16)
PREFIX=$CACHE/deps-$KEY
if [ -f "$PREFIX/.complete" ]; then
  echo "$PREFIX"
  exit 0
fi

WORK=$(mktemp -d "${TMPDIR:-/tmp}/pelora-web-deps.XXXXXX")
chmod 755 "$WORK"   # apt fetches as _apt
trap 'rm -rf "$WORK"' EXIT
mkdir -p "$CACHE"
STAGE=$CACHE/.stage-$KEY-$$
rm -rf "$STAGE"
mkdir -p "$STAGE/include" "$STAGE/lib" "$STAGE/private"

# --- sources: Debian's source packages through a private list (the system's is untouched)
A=$WORK/apt
mkdir -p "$A/sources.list.d" "$A/lists/partial"
eval "$(apt-config shell PARTS Dir::Etc::sourceparts/d)"
shopt -s nullglob
srcs=("$PARTS"*.sources)
if [ ${#srcs[@]} -eq 0 ]; then echo "deps.sh: no deb822 .sources file in $PARTS" >&2; exit 1; fi
sed 's/^Types: deb$/Types: deb-src/' "${srcs[@]}" > "$A/sources.list.d/src.sources"
O=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$A/sources.list.d" -o "Dir::State::Lists=$A/lists")
apt-get "${O[@]}" update -qq >&2
cd "$WORK"
: > "$STAGE/VERSIONS"
for p in zlib libpng1.6 jansson sqlite3; do
  got=""
  # The newest security versions' files are sometimes missing from the archive: take the
  # newest version whose files are there.
  for v in $(apt-cache "${O[@]}" showsrc "$p" | sed -n 's/^Version: //p' | sort -rVu); do
    if apt-get "${O[@]}" source -qq --download-only "$p=$v" >&2 2>/dev/null; then got=$v; break; fi
  done
  [ -n "$got" ] || { echo "deps.sh: no source of $p could be fetched" >&2; exit 1; }
  echo "$p $got" >> "$STAGE/VERSIONS"
  mkdir -p "src/$p"
  dpkg-source --no-check -x ./"${p}_${got#*:}".dsc "src/$p/tree" >&2 >/dev/null
done
P=$STAGE
# As the page's own code is built: every picture a screen shows first is inflated and
# unfiltered by zlib and libpng (-O3 below), inside that frame (the page has no threads to
# decode ahead on), and without bulk memory each row's memcpy is a call out to JavaScript.
# SQLite and jansson stay at -O2: not in a frame's way, and smaller.
CFLAGS=(-O2 -msimd128 -mbulk-memory -mnontrapping-fptoint -msign-ext)

# Compiles the given .c files into lib/NAME.a with the given flags, JOBS at a time.
archive() {
  local name=$1; shift
  local flags=()
  while [ "$1" != "--" ]; do flags+=("$1"); shift; done
  shift
  local objs=$WORK/obj/$name
  mkdir -p "$objs"
  printf '%s\n' "$@" | xargs -P "$JOBS" -I{} sh -c 'emcc "$@" -c "{}" -o "'"$objs"'/$(basename "{}" .c).o"' _ "${CFLAGS[@]}" "${flags[@]}"
  emar rcs "$P/lib/$name.a" "$objs"/*.o
}

# --- zlib (its CMake wants win32/ files the dfsg tarball drops: plain emcc instead)
Z=$WORK/src/zlib/tree
for f in zlib.h zconf.h; do cp "$Z/$f" "$P/include/"; done
archive libz -O3 -DHAVE_UNISTD_H -- $(for f in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do echo "$Z/$f.c"; done)

# --- libpng
L=$WORK/src/libpng1.6/tree
cp "$L/scripts/pnglibconf.h.prebuilt" "$P/include/pnglibconf.h"
cp "$L/png.h" "$L/pngconf.h" "$P/include/"
archive libpng16 -O3 -I"$P/include" -- $(ls "$L"/png*.c | grep -v -e pngtest.c)
ln -sf libpng16.a "$P/lib/libpng.a"

# --- jansson (its configure runs dozens of full emcc links: two small headers instead)
J=$WORK/src/jansson/tree
sed -e 's/@json_inline@/inline/' -e 's/@json_have_[a-z_]*@/1/' "$J/src/jansson_config.h.in" > "$P/include/jansson_config.h"
cp "$J/src/jansson.h" "$P/include/"
for d in STDINT_H UNISTD_H FCNTL_H SYS_TIME_H SYS_TYPES_H GETTIMEOFDAY LOCALE_H SETLOCALE; do
  echo "#define HAVE_$d 1"
done > "$P/private/jansson_private_config.h"
echo "#define USE_URANDOM 1" >> "$P/private/jansson_private_config.h"
archive libjansson -DHAVE_CONFIG_H -I"$P/private" -I"$P/include" -- "$J"/src/*.c

# --- SQLite: no binary package ships the amalgamation; make it natively (needs tclsh)
S=$WORK/src/sqlite3/tree
mkdir -p "$S/bld"
(cd "$S/bld" && ../configure --disable-tcl >/dev/null 2>&1 && make -s sqlite3.c >/dev/null 2>&1) \
  || { echo "deps.sh: making the SQLite amalgamation failed (tclsh installed?)" >&2; exit 1; }
cp "$S/bld/sqlite3.h" "$S/bld/sqlite3ext.h" "$P/include/"
archive libsqlite3 -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -- "$S/bld/sqlite3.c"

rm -rf "$P/private"
touch "$P/.complete"
rm -rf "$PREFIX"
mv "$STAGE" "$PREFIX"
echo "deps.sh: built $(tr '\n' ' ' < "$PREFIX/VERSIONS")into $PREFIX" >&2
echo "$PREFIX"
