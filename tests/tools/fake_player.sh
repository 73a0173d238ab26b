#!/bin/sh
# Stand-in for the video player: records how it was started, then plays (sleeps) or ends.
#   FAKE_PLAYER_DIR    folder for <pid>.args (argument vector, argument 0 first, each ended by
#                      a NUL byte) and <pid>.fds (its open descriptors, one a line)
#   FAKE_PLAYER_SLEEP  seconds to play before ending (default 0: end at once)
#   FAKE_PLAYER_EXIT   exit status when ending at once (default 0)
dir=${FAKE_PLAYER_DIR:-/tmp}
ls /proc/$$/fd > "$dir/$$.fds.part" && mv "$dir/$$.fds.part" "$dir/$$.fds"
printf '%s\0' "$0" "$@" > "$dir/$$.args.part" && mv "$dir/$$.args.part" "$dir/$$.args"
if [ "${FAKE_PLAYER_SLEEP:-0}" != 0 ]; then
  exec sleep "$FAKE_PLAYER_SLEEP"
fi
exit "${FAKE_PLAYER_EXIT:-0}"
