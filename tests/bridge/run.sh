#!/usr/bin/env bash
# Runs the page bridge script's tests in Debian's headless Chromium (/usr/bin/chromium).
set -euo pipefail
cd "$(dirname "$0")"
if [ ! -d node_modules/playwright-core ]; then
  npm ci --no-audit --no-fund
fi
exec node --test --test-concurrency=1
