#!/usr/bin/env bash
# Makes SQLite's one-file form (sqlite3.c, sqlite3.h) from its source tree with the
# package's own tools: configured for the build machine in a folder of its own, then
# `make sqlite3.c`, which runs tclsh. The cross compiler builds the result as it is.
# Usage: sqlite-amalgamation.sh SOURCE_TREE OUTPUT_FOLDER
set -euo pipefail
source_tree=$(cd "${1:?source tree}" && pwd)
out=${2:?output folder}
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$out/host-build
rm -rf "$work"
mkdir -p "$work"
cd "$work"
# The build machine's compiler makes the generators; nothing of the cross build leaks in.
env -u CC -u CFLAGS -u CPPFLAGS -u LDFLAGS "$source_tree/configure" --disable-tcl >configure.log 2>&1 ||
    { tail -n 30 configure.log >&2; exit 1; }
make sqlite3.c >make.log 2>&1 || { tail -n 30 make.log >&2; exit 1; }
cp sqlite3.c sqlite3.h "$out/"
