#!/usr/bin/env bash
# Runs a command as an ordinary user, as the client always runs: the engine
# confines the page's process in a user namespace of its own only for an
# ordinary user, and the client shows no page otherwise. Run as root (as CI
# runs the tests), the command runs as nobody, with no supplementary groups;
# run by an ordinary user, it runs as that user.
set -euo pipefail
if [ "$(id -u)" -ne 0 ]; then exec "$@"; fi
exec setpriv --reuid=nobody --regid=nogroup --clear-groups --inh-caps=-all -- env HOME=/nonexistent "$@"
