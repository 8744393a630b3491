#!/usr/bin/env sh
# Extracts the texts the sources pass through the translation lookup into po/pulvane.pot and
# merges them into the catalogues of po/LINGUAS (new texts arrive untranslated; translate them).
#
#   scripts/update-po.sh                 re-extract and merge
#   scripts/update-po.sh --check DIR     extract into DIR and fail when a catalogue lacks a
#                                        translation of a text the sources use
set -eu
cd "$(dirname "$0")/.."
. scripts/lib.sh

check_dir=""
if [ "${1:-}" = "--check" ]; then
  check_dir="${2:?--check needs a folder}"
  mkdir -p "$check_dir"
fi

version=$(pulvane_version)
pot=po/pulvane.pot
[ -n "$check_dir" ] && pot="$check_dir/pulvane.pot"

find src tools/cli -name '*.cpp' -o -name '*.h' | LC_ALL=C sort > "${pot}.files"
xgettext --from-code=UTF-8 --language=C++ --files-from="${pot}.files" \
  --keyword=_ --keyword=wxTRANSLATE --keyword=wxPLURAL:1,2 \
  --keyword=wxGETTEXT_IN_CONTEXT:1c,2 --keyword=wxTRANSLATE_IN_CONTEXT:1c,2 \
  --add-comments=TRANSLATORS: --package-name=pulvane --package-version="$version" \
  --msgid-bugs-address=maintainers@pulvane.example.org --sort-by-file -o "$pot"
rm -f "${pot}.files"

status=0
for lang in $(pulvane_languages); do
  po=po/$lang.po
  if [ -n "$check_dir" ]; then
    # Untranslated and fuzzy entries count as missing.
    if ! msgcmp "$po" "$pot"; then
      echo "$po: texts of the sources without a translation (run scripts/update-po.sh)" >&2
      status=1
    fi
    # Every translation takes the placeholders of its message id, in each plural form.
    if ! msgfmt --check-format -o /dev/null "$po"; then
      echo "$po: a translation's placeholders differ from its message id's" >&2
      status=1
    fi
  else
    msgmerge --quiet --update --backup=none --no-fuzzy-matching --sort-by-file "$po" "$pot"
  fi
done
exit $status
