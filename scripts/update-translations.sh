#!/usr/bin/env bash
# Takes the windows' texts from the sources into translations/*.ts (Qt Linguist), so that
# new texts appear there to be translated and texts gone are marked obsolete. The
# command-line program is left out: it stays English, as scripts read what it prints.
set -euo pipefail
cd "$(dirname "$0")/.."
lupdate=$(command -v lupdate || echo /usr/lib/qt6/bin/lupdate)
"$lupdate" -I . -locations none -no-obsolete app controls preview profiles conversion base platform sources \
    -ts translations/clipforge_de.ts translations/clipforge_fr.ts
