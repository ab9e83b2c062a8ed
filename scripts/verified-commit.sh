#!/usr/bin/env bash
# Commits the named paths on top of HEAD only after a clean copy of HEAD plus those paths builds
# with the sanitizers and passes every test, so that main stays green while other work is in progress.
# Usage: scripts/verified-commit.sh -m "message" path...
set -euo pipefail
root=$(git rev-parse --show-toplevel)
cd "$root"
message=""
if [ "${1:-}" = "-m" ]; then message=$2; shift 2; fi
if [ -z "$message" ] || [ $# -eq 0 ]; then
  echo "usage: $0 -m \"message\" path..." >&2
  exit 2
fi
"$root/scripts/deps.sh" rsync
work=${BRINDLOW_VERIFY_DIR:-/tmp/brindlow-verify}
mkdir -p "$work" /tmp/brindlow-verify
# One lock for every verify folder: a commit must never be built on a HEAD that moves under it.
exec 9>/tmp/brindlow-verify/lock
echo "Waiting for the commit lock..."
flock 9

index=$(mktemp "$work/index.XXXXXX")
trap 'rm -f "$index"' EXIT
export GIT_INDEX_FILE=$index
base=$(git rev-parse -q --verify HEAD || true)
if [ -n "$base" ]; then git read-tree "$base"; else git read-tree --empty; fi
git add -A -- "$@"
if git rev-parse -q --verify HEAD >/dev/null && git diff --cached --quiet HEAD; then
  echo "Nothing to commit in: $*"
  exit 0
fi
rm -rf "$work/export"
git checkout-index -a --prefix="$work/export/"
mkdir -p "$work/tree"
# Copy only what changed so that the verify build stays incremental.
rsync -rc --delete "$work/export/" "$work/tree/"
BRINDLOW_TEST_BUILD="$work/build" "$work/tree/scripts/test.sh"
if [ "$(git rev-parse -q --verify HEAD || true)" != "$base" ]; then
  echo "HEAD moved while verifying: nothing committed; run again." >&2
  exit 1
fi
git commit -q -m "$message"
unset GIT_INDEX_FILE
git reset -q
git log --oneline -1
