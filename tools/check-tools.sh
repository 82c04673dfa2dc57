#!/usr/bin/env bash
# Every program and Python module of tests/tools.txt must come from a Debian
# package that tools/setup.sh installs on a fresh Debian 12: one that
# tools/packages.txt lists, or one those depend on (apt installs the Depends
# and Pre-Depends, first alternative), or one that every Debian base has —
# Essential or of required priority (coreutils, findutils, grep, sed, dpkg,
# mawk, ...: debootstrap's minbase and the debian:12 image). Programs are looked
# up in the package folders only, so a copy in /usr/local or elsewhere on PATH
# cannot stand in for a missing package. Names the program and the package of
# each that fails. Usage: check-tools.sh [packages.txt [tools.txt]];
# CHECK_TOOLS_VERBOSE=1 prints where each tool comes from.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
packages_file=${1:-$root/tools/packages.txt}
tools_file=${2:-$root/tests/tools.txt}
python=/usr/bin/python3

# The packages tools/setup.sh leaves installed, one a line.
allowed=$(
  {
    echo "LISTED $(grep -vE '^\s*(#|$)' "$packages_file" | sed 's/#.*//' | tr -s ' \n' ' ')"
    dpkg-query -W -f='${Package}\t${Essential}\t${Priority}\t${Pre-Depends}, ${Depends}\t${db:Status-Abbrev}\n'
  } | awk -F'\t' '
    NR == 1 { n = split(substr($0, 8), l, " "); for (i = 1; i <= n; i++) seed[l[i]] = 1; next }
    $5 !~ /^ii/ { next }  # known to dpkg but not installed
    {
      if ($2 == "yes" || $3 == "required") seed[$1] = 1
      deps[$1] = $4
    }
    END {
      for (p in seed) queue[++tail] = p
      for (head = 1; head <= tail; head++) {
        p = queue[head]
        if (p in done) continue
        done[p] = 1
        n = split(deps[p], groups, ",")
        for (i = 1; i <= n; i++) {
          first = groups[i]
          sub(/\|.*/, "", first)        # the first alternative
          sub(/\(.*/, "", first)        # no version
          gsub(/[ \t]/, "", first)
          sub(/:.*/, "", first)         # no architecture qualifier
          if (first != "" && !(first in done)) queue[++tail] = first
        }
      }
      for (p in done) print p
    }')

declare -A allowed_set=()
while IFS= read -r p; do allowed_set[$p]=1; done <<<"$allowed"

# The paths to ask dpkg about for a program, in order (into CHAIN): the path
# itself, then each target of its symbolic links (alternatives), each also as
# its merged /bin and /usr/bin twin.
chain() {
  local path=$1 hop target
  CHAIN=()
  for hop in 1 2 3 4 5 6 7 8; do
    CHAIN+=("$path")
    case $path in /usr/*) CHAIN+=("${path#/usr}") ;; *) CHAIN+=("/usr$path") ;; esac
    [ -L "$path" ] || return 0
    target=$(readlink "$path")
    case $target in /*) path=$target ;; *) path=${path%/*}/$target ;; esac
  done
}

failures=0
fail() { echo "check-tools: $*" >&2; failures=$((failures + 1)); }

declare -A seen=() where=()
order=()
modules=()
while IFS= read -r line || [ -n "$line" ]; do
  name=${line%%#*}
  name=${name//[[:space:]]/}
  [ -z "$name" ] && continue
  [ -n "${seen[$name]:-}" ] && continue
  seen[$name]=1
  order+=("$name")
  if [[ $name == python3:* ]]; then
    modules+=("${name#python3:}")
    continue
  fi
  for dir in /usr/bin /usr/sbin /bin /sbin /usr/games; do
    if [ -x "$dir/$name" ] && [ ! -d "$dir/$name" ]; then where[$name]="$dir/$name"; break; fi
  done
  [ -n "${where[$name]:-}" ] ||
    fail "$name is not installed in /usr/bin, /usr/sbin, /bin or /sbin: add its Debian package to tools/packages.txt"
done <"$tools_file"

# The file of each Python module, as the tests' interpreter imports it (-I:
# no user site, no PYTHON* variables).
if [ ${#modules[@]} -gt 0 ]; then
  if [ ! -x "$python" ]; then
    fail "$python is missing (package python3), so no Python module can be checked"
  else
    while IFS=$'\t' read -r module path; do
      if [ -n "$path" ]; then where[python3:$module]=$path; else
        fail "Python module $module cannot be imported: add its Debian package (python3-...) to tools/packages.txt"
      fi
    done < <("$python" -I -c '
import importlib, sys
for name in sys.argv[1:]:
    try:
        m = importlib.import_module(name)
        print(name, getattr(m, "__file__", None) or sys.executable, sep="\t")
    except Exception:
        print(name, "", sep="\t")
' "${modules[@]}")
  fi
fi

# One dpkg query for every path (one each would take a second apiece).
declare -A owner=()
candidates=()
for name in "${order[@]}"; do
  [ -n "${where[$name]:-}" ] || continue
  chain "${where[$name]}"
  candidates+=("${CHAIN[@]}")
done
if [ ${#candidates[@]} -gt 0 ]; then
  while IFS= read -r row; do
    [[ $row == "diversion by"* || $row != *": "* ]] && continue
    owner[${row#*: }]=${row%%: *}
  done < <(dpkg-query -S "${candidates[@]}" 2>/dev/null || true)
fi

for name in "${order[@]}"; do
  path=${where[$name]:-}
  [ -n "$path" ] || continue
  what=$name
  [[ $name == python3:* ]] && what="Python module ${name#python3:}"
  pkgs=""
  chain "$path"
  for candidate in "${CHAIN[@]}"; do
    if [ -n "${owner[$candidate]:-}" ]; then pkgs=${owner[$candidate]}; break; fi
  done
  if [ -z "$pkgs" ]; then
    fail "$what ($path) belongs to no Debian package"
    continue
  fi
  ok=""
  IFS=',' read -ra list <<<"$pkgs"
  names=()
  for p in "${list[@]}"; do
    p=${p// /}
    p=${p%%:*}
    names+=("$p")
    [ -n "${allowed_set[$p]:-}" ] && ok=1
  done
  [ -n "${CHECK_TOOLS_VERBOSE:-}" ] && echo "$what: $path from ${names[*]}"
  [ -n "$ok" ] || fail "$what ($path) comes from package ${names[*]}, which tools/packages.txt does not list"
done

if [ "$failures" -gt 0 ]; then
  echo "check-tools: $failures of the tools in ${tools_file#"$root"/} lack their package in ${packages_file#"$root"/}" >&2
  exit 1
fi
echo "check-tools: the ${#order[@]} tools of ${tools_file#"$root"/} come from packages that tools/setup.sh installs"
