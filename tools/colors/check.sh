#!/usr/bin/env bash
# Verifies that engine/src/material/light_scheme.generated.cpp is exactly what
# tools/colors/generate.mjs produces. Exit codes: 0 match, 1 mismatch (diff on
# stdout) or generator failure, 77 node not available (ctest: SKIP_RETURN_CODE).
# Can be run from any directory.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
committed="$root/engine/src/material/light_scheme.generated.cpp"

if ! command -v node >/dev/null 2>&1; then
    echo "check.sh: node not found on PATH; skipping colour scheme check"
    exit 77
fi

if [ ! -d "$here/node_modules/@material/material-color-utilities" ]; then
    if ! command -v npm >/dev/null 2>&1; then
        echo "check.sh: npm not found on PATH; skipping colour scheme check"
        exit 77
    fi
    echo "check.sh: installing tools/colors dependencies (npm ci)"
    npm ci --prefix "$here" --no-audit --no-fund >&2
fi

tmp="$(mktemp "${TMPDIR:-/tmp}/light_scheme.XXXXXX.cpp")"
trap 'rm -f "$tmp"' EXIT

node "$here/generate.mjs" "$tmp"

if diff -u --label "committed: engine/src/material/light_scheme.generated.cpp" \
        --label "regenerated: node tools/colors/generate.mjs" "$committed" "$tmp"; then
    echo "check.sh: light_scheme.generated.cpp is up to date"
    exit 0
fi
echo "check.sh: engine/src/material/light_scheme.generated.cpp is stale; regenerate with:"
echo "  node tools/colors/generate.mjs engine/src/material/light_scheme.generated.cpp"
exit 1
