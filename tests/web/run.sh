#!/usr/bin/env bash
# Runs one browser test under Node: run.sh TEST.mjs [option...]. Without Node the test is
# skipped (77), as the test itself skips without the web build, Chromium or playwright-core.
command -v node >/dev/null 2>&1 || { echo "SKIPPED: no node"; exit 77; }
cd "$(dirname "$0")" && exec node "$@"
