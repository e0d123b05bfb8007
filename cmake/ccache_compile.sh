#!/usr/bin/env bash
# Runs one compile through ccache (the compiler launcher of every target).
# Usage: ccache_compile.sh <ccache> <compiler> <arguments...>
#
# A precompiled header holds the absolute paths of the clone it was built in (and, from clang,
# the time it was built), so its bytes differ from clone to clone and every object compiled
# with it would miss the shared cache. The header is therefore built in each clone without the
# cache, and the objects compiled with it are keyed by what it was built from: ccache hashes
# "<header>.sum" instead of the header when that file exists (pch_external_checksum). After
# building a precompiled header this writes that file: a checksum of everything the header was
# built from, with the clone's own folder taken out of every path — the compile line, and the
# name and contents of each file it read (from the compiler's dependency file). A change to any
# of them changes the checksum.
#
# clang is told to read the precompiled header's include file as "-Xclang -include -Xclang
# <absolute path>", which ccache does not recognise as a path: it would hash the clone's
# folder. That path lies in the build folder, where the compile runs, so it is passed relative.
args=()
while [ $# -gt 0 ]; do
  if [ $# -ge 4 ] && [ "$1" = "-Xclang" ] && [ "$2" = "-include" ] && [ "$3" = "-Xclang" ] &&
    [ "${4#"$PWD"/}" != "$4" ]; then
    args+=("$1" "$2" "$3" "${4#"$PWD"/}")
    shift 4
  else
    args+=("$1")
    shift
  fi
done
set -- "${args[@]}"

out="" depfile="" prev=""
for arg in "$@"; do
  case "$prev" in
    -o) out="$arg" ;;
    -MF) depfile="$arg" ;;
  esac
  prev="$arg"
done
case "$out" in
  *.gch | *.pch) ;;
  *) exec "$@" ;;
esac

# The precompiled header itself is always built here, never restored from the cache: clang
# loads it only if the files it names by absolute path still exist, and the clone it came from
# may be gone. Only the objects compiled with it are shared, keyed by the checksum below.
"${@:2}" || exit $?
if [ -z "$depfile" ] || [ ! -f "$depfile" ]; then
  # Without the list of what it read no sound checksum can be written: ccache then hashes
  # the header itself.
  rm -f "$out.sum"
  exit 0
fi

base="${CCACHE_BASEDIR:-}"
strip_base() {
  if [ -n "$base" ]; then sed -e "s|$base/||g"; else cat; fi
}
set -o pipefail
if sum="$(
  {
    printf '%s\n' "${@:2}" | strip_base
    # The dependency file: "target: first second \" and so on, one or more names a line.
    sed -e 's/^[^:]*: *//' -e 's/\\$//' "$depfile" | tr ' ' '\n' | sed -e '/^$/d' | sort -u |
      xargs -d '\n' sha256sum | strip_base
  } | sha256sum | cut -d' ' -f1
)"; then
  printf '%s\n' "$sum" >"$out.sum.tmp" && mv -f "$out.sum.tmp" "$out.sum"
else
  rm -f "$out.sum" "$out.sum.tmp"
fi
