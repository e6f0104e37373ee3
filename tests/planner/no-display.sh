#!/usr/bin/env bash
# The planner without a display, as the README's command runs it on a machine without one:
# a first run makes the database in the data folder with the sample week and writes the
# day's view to a PNG and a PDF whose text has the day's appointments; --print-pdf prints
# the days through the day printer; a damaged database
# given with --database is refused with a message and left as it was.
#   no-display.sh PLANNER
set -euo pipefail
planner=$1
work=$(mktemp -d /tmp/korva-planner-test-XXXXXX)
trap 'rm -rf "$work"' EXIT
fail() { echo "FAILED: $*" >&2; exit 1; }

# The Monday of this week (a Sunday belongs to the week that ends with it): the sample week
# has a team briefing on it.
monday=$(date -d "-$(( $(date +%u) - 1 )) days" +%F)
out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work/home" \
      XDG_DATA_HOME="$work/data" "$planner" --date "$monday" 2>"$work/stderr") ||
  { cat "$work/stderr" >&2; fail "the planner ended with an error"; }
echo "$out"
png="$work/data/korva/planner-$monday.png"
pdf="$work/data/korva/planner-$monday.pdf"
[ -f "$work/data/korva/planner.db" ] || fail "no database in the data folder"
grep -qF "$png" <<<"$out" || fail "the output does not say where the PNG is"
grep -qF "$pdf" <<<"$out" || fail "the output does not say where the PDF is"
[ "$(head -c 8 "$png" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || fail "$png is not a PNG"
pdftotext "$pdf" "$work/text"
grep -q "Team briefing" "$work/text" || fail "the PDF's text lacks the day's appointments"
grep -q "Dr Amara Okafor" "$work/text" || fail "the PDF's text lacks the resources"
pdftoppm -r 30 -png -f 1 -l 1 "$pdf" "$work/page" || fail "the PDF does not open"

# The week view of one resource, from the same database (not made again).
env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" XDG_DATA_HOME="$work/data" \
  "$planner" --date "$monday" --view week --render "$work" >/dev/null 2>&1 ||
  fail "the week view ended with an error"
pdftotext "$work/planner-$monday-week.pdf" - | grep -q "Team briefing" ||
  fail "the week's PDF lacks the appointments"

# The days shown printed through the day printer: the whole day of every resource.
printed=$(env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" XDG_DATA_HOME="$work/data" \
  "$planner" --date "$monday" --view day --print-pdf "$work/printed.pdf" 2>"$work/stderr") ||
  { cat "$work/stderr" >&2; fail "printing ended with an error"; }
grep -q "Printed [0-9]* page(s) to $work/printed.pdf" <<<"$printed" || fail "no word of the print: $printed"
pdftotext "$work/printed.pdf" "$work/printed.txt"
grep -q "Team" "$work/printed.txt" || fail "the printed days lack the appointments"
grep -q "Reception" "$work/printed.txt" || fail "the printed days lack the resources"

# A damaged database: a clear message, exit 1, the file untouched, nothing written.
head -c 8192 /dev/urandom >"$work/damaged.db"
cp "$work/damaged.db" "$work/damaged.copy"
if env -u DISPLAY -u WAYLAND_DISPLAY HOME="$work/home" "$planner" --database "$work/damaged.db" \
     --render "$work/out" >"$work/stdout" 2>"$work/stderr"; then
  fail "a damaged database was opened"
fi
grep -q "is damaged" "$work/stderr" || { cat "$work/stderr" >&2; fail "no clear message"; }
cmp -s "$work/damaged.db" "$work/damaged.copy" || fail "the damaged database was changed"
[ ! -e "$work/out" ] || fail "something was written for a damaged database"
echo "no-display run: PNG, PDF, week view, printed days and a refused damaged database as expected"
