#!/usr/bin/env bash
# A new row of the player's statistic table recompiles the player's statistics, never the shell or
# its test program: no object of app/ or tests/app/ depends on the table, by the build's own record
# of the headers each object was compiled from (Ninja's dependency log). A build without the
# shell's objects has nothing to check.
set -u
build=$1
ninja=${2:-ninja}
table=statistics/PlayerStatisticTable.h
deps=$("$ninja" -C "$build" -t deps 2>/dev/null) || { echo "no dependency log in $build"; exit 1; }
# Each record: "object: #deps N, deps mtime M (VALID)", then one indented header a line.
report=$(printf '%s\n' "$deps" | awk -v table="$table" '
  /^[^ \t]/ { object = $1; sub(/:$/, "", object)
              shell = object ~ /^(app|tests\/app)\//; if (shell) objects++; next }
  shell && index($0, table) { print object; shell = 0 }
  END { print "objects " objects + 0 > "/dev/stderr" }' 2>&1)
objects=$(printf '%s\n' "$report" | sed -n 's/^objects //p')
seen=$(printf '%s\n' "$report" | grep -v '^objects ')
if [ "${objects:-0}" -eq 0 ]; then
  echo "no object of the shell in the dependency log: build it first"
  exit 77
fi
if [ -n "$seen" ]; then
  echo "objects of the shell compiled from $table (a new statistic recompiles each):"
  printf '  %s\n' $seen
  exit 1
fi
echo "$objects objects of the shell, none compiled from $table"
