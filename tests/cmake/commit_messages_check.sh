#!/usr/bin/env bash
# Every commit since the rule was made has a subject of at most 72 characters, a blank line and a
# body that says why: `git log --oneline` then reads as a list, and the reasons stay with the
# change. Earlier commits are left as they were. A checkout without its history is skipped.
set -u
root=$1
since=55faf66884d9af471ecc86437483634c23a0699f
cd "$root" || exit 1
if ! git rev-parse --verify --quiet "$since^{commit}" >/dev/null 2>&1; then
  echo "no history back to $since here: nothing to check"
  exit 77
fi
bad=0
while IFS= read -r hash; do
  subject=$(git log -1 --format=%s "$hash")
  second=$(git log -1 --format=%B "$hash" | sed -n 2p)
  body=$(git log -1 --format=%b "$hash" | grep -c '[^[:space:]]')
  if [ "${#subject}" -gt 72 ]; then
    echo "${hash:0:12}: a subject of ${#subject} characters (at most 72): $subject"
    bad=1
  fi
  if [ -n "$second" ] || [ "$body" -eq 0 ]; then
    echo "${hash:0:12}: no body after a blank line: $subject"
    bad=1
  fi
done < <(git rev-list "$since..HEAD")
exit $bad
