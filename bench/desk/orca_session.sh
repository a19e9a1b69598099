# Shell functions that start and stop Orca in a desktop session of desk_session.sh (sourced after
# it): Orca speaks into $run/speech through our speech server (speech_log_server.py beside this
# file, $here). Needs orca and python3-pyatspi.
#
# One Orca per user on this machine at a time: each run takes the lock /tmp/orca.lock (ORCA_LOCK)
# and Orca itself holds it (flock --no-fork), so it is free again the moment Orca ends. A run
# waits for the lock up to ORCA_LOCK_WAIT s (1800).

# orca_start: Orca on this session's accessibility bus, speaking into $run/speech through our
# speech server, with settings of its own in $run/orca (no key echo, no braille; the rest as
# shipped); its id in orca, once it has spoken (it says it is on).
orca_start() {
  mkdir -p "$run/orca"
  cat >"$run/orca/user-settings.conf" <<'EOF_SETTINGS'
{"general": {"speechServerFactory": "speech_log_server", "speechFactoryModules": ["speech_log_server"],
             "enableKeyEcho": false, "enableBraille": false},
 "profiles": {"default": {"profile": ["Default", "default"]}}, "pronunciations": {}, "keybindings": {}}
EOF_SETTINGS
  local debug=()
  [ -n "${ORCA_DEBUG:-}" ] && debug=(--debug-file "$run/orca.debug")
  : >>"$run/speech"
  local lines
  lines=$(wc -l <"$run/speech")
  HVX_SPEECH_LOG=$run/speech PYTHONPATH=$here${PYTHONPATH:+:$PYTHONPATH} PYTHONDONTWRITEBYTECODE=1 \
    flock -w "${ORCA_LOCK_WAIT:-1800}" --no-fork "${ORCA_LOCK:-/tmp/orca.lock}" \
    orca --user-prefs "$run/orca" "${debug[@]}" >>"$run/orca.out" 2>&1 &
  orca=$!
  started+=("$orca")
  locked() { ! grep -qa '^flock' "/proc/$orca/cmdline"; }   # flock has become Orca
  until_true "${ORCA_LOCK_WAIT:-1800}" locked || fail "Orca's lock ${ORCA_LOCK:-/tmp/orca.lock} stayed taken"
  spoke() { [ "$(wc -l <"$run/speech")" -gt "$lines" ]; }
  until_true 60 spoke || fail "Orca did not start (see $run/orca.out)"
}

orca_stop() {   # Orca busy with a program's answers does not end on being asked: it is made to
  kill "$orca" 2>/dev/null || true
  until_true 10 ended "$orca" || kill -KILL "$orca" 2>/dev/null || true
  { wait "$orca"; } 2>/dev/null || true
}
