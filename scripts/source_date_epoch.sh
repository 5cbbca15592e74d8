#!/usr/bin/env bash
# Prints the time that every date in the packages is set to
# (docs/reproducible-builds.md): SOURCE_DATE_EPOCH when it is set, else the
# time of the source tree's last commit, so that two builds of one commit
# give the same bytes. Outside a git checkout SOURCE_DATE_EPOCH must be set.
set -euo pipefail
if [ -n "${SOURCE_DATE_EPOCH:-}" ]; then
  [[ $SOURCE_DATE_EPOCH =~ ^[0-9]+$ ]] ||
    { echo "source_date_epoch: SOURCE_DATE_EPOCH must be seconds since 1970, got '$SOURCE_DATE_EPOCH'" >&2; exit 2; }
  echo "$SOURCE_DATE_EPOCH"
elif epoch=$(git -C "$(dirname "$0")/.." log -1 --format=%ct 2>/dev/null) && [ -n "$epoch" ]; then
  echo "$epoch"
else
  echo "source_date_epoch: not a git checkout: set SOURCE_DATE_EPOCH (the release's commit time)" >&2
  exit 2
fi
