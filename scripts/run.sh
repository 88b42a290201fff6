#!/usr/bin/env bash
# Builds the organiser and starts it; the build leaves a new empty quorix.mdb beside it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh --target orchidvale
exec ./build/bin/orchidvale
