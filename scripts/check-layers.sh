#!/usr/bin/env bash
# Checks that no folder of the helper includes a header of a higher layer. The layers, bottom up:
#   platform, job, ax, apps and input, observe and overlay, act and verify, service
# Folders of one layer may include each other. Prints every offending include and exits 1 when
# there is one; exits 0 otherwise.
set -euo pipefail
root=${1:-"$(dirname "$0")/../helper"}

rank() {
  case "$1" in
    platform) echo 0 ;;
    job) echo 1 ;;
    ax) echo 2 ;;
    apps | input) echo 3 ;;
    observe | overlay) echo 4 ;;
    act | verify) echo 5 ;;
    service) echo 6 ;;
    *) echo "" ;;
  esac
}

status=0
while IFS= read -r -d '' file; do
  relative=${file#"$root"/}
  folder=${relative%%/*}
  own=$(rank "$folder")
  if [ -z "$own" ]; then
    continue  # files beside the folders (such as build settings) belong to no layer
  fi
  while IFS=: read -r line included; do
    target=${included%%/*}
    other=$(rank "$target")
    if [ -n "$other" ] && [ "$other" -gt "$own" ]; then
      echo "$relative:$line: $folder includes $included"
      status=1
    fi
  done < <(grep -nE '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" |
    sed -E 's/^([0-9]+):[^"]*"([^"]*)".*/\1:\2/' || true)
done < <(find "$root" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.in' \) -print0)
exit "$status"
