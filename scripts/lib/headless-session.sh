# A desktop of the script's own, for running Vellum where there is no display: a private
# runtime directory, a virtual X display (Xvfb) and a private session bus, with Qt on X and
# no catalogue lookups leaving the machine. Sourced by scripts/run and scripts/package-check:
#
#   source scripts/lib/headless-session.sh
#   trap end_children EXIT           # or a cleanup of the script's own that calls it
#   start_headless_session           # exports DISPLAY, DBUS_SESSION_BUS_ADDRESS, ...
#   some-program & children+=($!)
#
# Every background process goes in `children`: end_children ends them, waits for them and
# removes the runtime directory ($headless_runtime, empty until a session starts).

children=()
headless_runtime=

end_children() {
  local pid
  for pid in "${children[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${children[@]}"; do wait "$pid" 2>/dev/null || true; done
  if [ -n "$headless_runtime" ]; then rm -rf "$headless_runtime"; fi
}

start_headless_session() {
  local display_number
  headless_runtime=$(mktemp -d)
  chmod 700 "$headless_runtime"
  export XDG_RUNTIME_DIR=$headless_runtime
  export GSETTINGS_BACKEND=memory

  # Both servers say where they listen once they accept clients; each says it into a pipe.
  mkfifo "$headless_runtime/display" "$headless_runtime/bus"
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x800x24 3>"$headless_runtime/display" 2>/dev/null &
  children+=($!)
  if ! read -r -t 15 display_number <"$headless_runtime/display"; then
    echo "${0##*/}: Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$display_number"

  dbus-daemon --session --nofork --nopidfile --address="unix:dir=$headless_runtime" --print-address=3 \
    3>"$headless_runtime/bus" &
  children+=($!)
  if ! read -r -t 15 DBUS_SESSION_BUS_ADDRESS <"$headless_runtime/bus"; then
    echo "${0##*/}: dbus-daemon did not start" >&2
    return 1
  fi
  export DBUS_SESSION_BUS_ADDRESS

  export QT_QPA_PLATFORM=xcb
  # Pictures show the player's own covers.
  export VELLUM_CATALOGUE_URL=http://127.0.0.1:9/
}
