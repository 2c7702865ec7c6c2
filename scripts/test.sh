#!/usr/bin/env bash
# Installs what is missing, builds, starts the CUPS capture queue and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
if [ -f scripts/cups-test-setup.sh ]; then
  bash scripts/cups-test-setup.sh
fi
# The server backend's suites run on a throw-away local PostgreSQL cluster.
KELVO_TEST_PG=$(bash scripts/pg-test-setup.sh)
export KELVO_TEST_PG
cd build
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2
