#!/usr/bin/env bash
# Runs a command on a virtual X display of its own and exits with the
# command's status:
#   tests/support/virtual-display.sh [-s SERVER_ARGUMENTS] COMMAND [ARGUMENT ...]
# (SERVER_ARGUMENTS default "-screen 0 1024x768x24"). Xvfb picks a free
# display number itself and names it once it accepts connections
# (-displayfd), so tests started at the same moment never race for a number
# or share a server, and nothing of the display's own start or clean-up
# (xvfb-run's temporary directory) can change the command's status. A server
# that does not start is reported with status 125.
set -u
server_arguments="-screen 0 1024x768x24"
if [ "${1:-}" = -s ]; then
  server_arguments=$2
  shift 2
fi
# The server's messages (fonts, extensions) are no part of any test's output.
exec 3< <(exec Xvfb -displayfd 1 -nolisten tcp $server_arguments 2>/dev/null)
server=$!
trap 'kill $server 2>/dev/null; wait $server 2>/dev/null' EXIT
trap 'exit 143' TERM INT HUP
if ! read -r -t 60 number <&3 || [ -z "$number" ]; then
  echo "virtual-display: Xvfb did not start" >&2
  exit 125
fi
exec 3<&-
DISPLAY=:$number "$@"
