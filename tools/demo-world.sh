# Sourced by run.sh: the wait for the demo world's login port.
#
# demo_world_port FILE PID prints the port once FILE, the output of the
# world started in the background as PID, holds its "LOGIN-PORT n" line.
# The background job makes FILE only when it gets to run, which may come
# after the first look. When PID ends first, or nothing comes within 30 s,
# it says so with what the world printed, and fails.
demo_world_port() {
  local file=$1 pid=$2 port= alive tries=0
  while :; do
    alive=0
    kill -0 "$pid" 2>/dev/null && alive=1
    # Read after the check, so the last lines of a world that just ended count.
    if [ -f "$file" ]; then
      port=$(sed -n 's/^LOGIN-PORT \([0-9]\+\)$/\1/p' "$file")
    fi
    if [ -n "$port" ]; then
      echo "$port"
      return 0
    fi
    if [ "$alive" = 0 ] || [ "$tries" -ge 300 ]; then
      break
    fi
    tries=$((tries + 1))
    sleep 0.1
  done
  if [ "$alive" = 0 ]; then
    echo "run.sh: the demo world ended before it gave its login port:" >&2
  else
    echo "run.sh: the demo world gave no login port in 30 s:" >&2
  fi
  if [ -s "$file" ]; then
    cat "$file" >&2
  else
    echo "(it printed nothing)" >&2
  fi
  return 1
}
