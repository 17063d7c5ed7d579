#!/usr/bin/env bash
# Fails, naming the files, when a C++ source is not formatted as .clang-format says.
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  mapfile -d '' files < <(git ls-files -z -- '*.cpp' '*.h')
else # an unpacked source archive: every source outside the build folders
  mapfile -d '' files < <(find . -path './build*' -prune -o -type f \( -name '*.cpp' -o -name '*.h' \) -print0)
fi
[ ${#files[@]} -gt 0 ] || { echo "check_format: no C++ sources found" >&2; exit 2; }
# One call for the usual case; file by file only to name the culprits.
clang-format --dry-run --Werror "${files[@]}" >/dev/null 2>&1 && exit 0
bad=()
for f in "${files[@]}"; do
  clang-format --dry-run --Werror "$f" >/dev/null 2>&1 || bad+=("$f")
done
if [ ${#bad[@]} -eq 0 ]; then # failed for another reason: show it
  clang-format --dry-run --Werror "${files[@]}"
  exit 2
fi
echo "Not formatted as .clang-format says ($(clang-format --version)):" >&2
printf '  %s\n' "${bad[@]}" >&2
echo "Fix with: clang-format -i ${bad[*]}" >&2
exit 1
