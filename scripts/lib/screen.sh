# Xvfb screens for Wine (source this file). start_screen WxH starts a private
# one on a free display number, exports DISPLAY and keeps the server's pid in
# XVFB_PID; stop_screen ends it. use_shared_screen points DISPLAY at one
# screen kept for every later run without a display of its own.

start_screen() {
  local file
  file=$(mktemp)
  Xvfb -displayfd 5 -screen 0 "$1x24" -nolisten tcp 5>"$file" >/dev/null 2>&1 </dev/null &
  XVFB_PID=$!
  # Up to a minute, for a loaded machine: a server that starts is seen at
  # once, one that ended is not waited for.
  for _ in $(seq 1200); do
    [ -s "$file" ] && break
    kill -0 "$XVFB_PID" 2>/dev/null || break
    sleep 0.05
  done
  [ -s "$file" ] || { rm -f "$file"; echo "Xvfb did not start" >&2; return 1; }
  export DISPLAY=:$(cat "$file")
  rm -f "$file"
}

stop_screen() {
  [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true
  XVFB_PID=
}

# The user's own folder for state that outlives a run (mode 700, checked to
# be ours, so that no other user can plant or read it).
private_state_dir() {
  local dir=${XDG_RUNTIME_DIR:-${TMPDIR:-/tmp}}/updater-$(id -u)
  mkdir -p -m 700 "$dir"
  if [ ! -O "$dir" ] || [ -L "$dir" ]; then
    echo "$dir is not a folder of this user's own" >&2
    return 1
  fi
  echo "$dir"
}

# One shared 1024x768 screen for runs without a display, kept for later
# runs. It is known by the process that serves it, not by its socket file,
# which a server that is gone (killed, or a machine restored from a
# snapshot) leaves behind.
use_shared_screen() {
  local dir pid display stat
  dir=$(private_state_dir)
  exec 8>"$dir/xvfb.lock"
  flock 8
  read -r pid display 2>/dev/null <"$dir/xvfb.state" || true
  stat=$( [ -n "${pid:-}" ] && cut -d' ' -f2,3 "/proc/$pid/stat" 2>/dev/null || true)
  if [ "${stat% *}" != "(Xvfb)" ] || [ "${stat#* }" = Z ]; then
    start_screen 1024x768
    pid=$XVFB_PID display=$DISPLAY
    XVFB_PID=  # not this run's to stop
    echo "$pid $display" >"$dir/xvfb.state"
  fi
  # The server inherited the lock's descriptor: unlocking releases the lock
  # for every holder of it, so the server does not keep it.
  flock -u 8
  exec 8>&-
  export DISPLAY=$display
}
