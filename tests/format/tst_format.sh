#!/usr/bin/env bash
# tst_format SOURCE_DIR: scripts/format --check over the tree, once it has
# shown on two small files that it tells a file it would change from one it
# would not, and that formatting in place makes the first pass.
# Exit 77 (skipped) where clang-format 14 is missing.
set -uo pipefail
src="${1:?tst_format: the source folder}"
format="$src/scripts/format"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*"; exit 1; }

printf 'int  main( ){return 0;}\n' >"$work/bad.cpp"
printf 'int main()\n{\n    return 0;\n}\n' >"$work/good.cpp"
out="$("$format" --check "$work/good.cpp" "$work/bad.cpp" 2>"$work/errors")"
rc=$?
if [ "$rc" = 77 ]; then
  cat "$work/errors"
  exit 77
fi
cat "$work/errors"
[ "$rc" = 1 ] || fail "--check on a misformatted file exits $rc, not 1"
[ "$out" = "$work/bad.cpp" ] || fail "--check lists '$out', not only the misformatted file"
"$format" "$work/bad.cpp" || fail "formatting in place failed"
cmp -s "$work/bad.cpp" "$work/good.cpp" || fail "formatted in place: $(cat "$work/bad.cpp")"
"$format" --check "$work/bad.cpp" || fail "--check after formatting still differs"

cd "$src"
out="$("$format" --check)"
rc=$?
if [ "$rc" != 0 ]; then
  echo "Files that do not follow .clang-format (scripts/format formats them):"
  echo "$out"
  fail "scripts/format --check exits $rc"
fi
echo "PASS: every source follows .clang-format"
