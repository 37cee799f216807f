#!/usr/bin/env bash
# The terminal platform in a real terminal: tmux runs the probe program in a shell, sends keys
# and reads the pane back. Each case has a tmux server (socket) of its own.
#   term_tmux_test.sh PROBE CASE
#   CASE: draw | small | redirected | sigterm | sighup | hangup | child | piped-child |
#         quick-children
set -u
probe=$1
case=$2
sock="zp_term_${case}_$$"
work=$(mktemp -d)
T() { tmux -L "$sock" "$@"; }
cleanup() {
  T kill-server 2>/dev/null
  [ -f "$work/pid" ] && kill -KILL "$(cat "$work/pid")" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL ($case): $*"
  echo "--- pane:"
  T capture-pane -p -e -J 2>/dev/null | cat -v
  exit 1
}

# Waits (up to 30 s, generous for a busy machine) until the pane shows the text.
wait_for() {
  for _ in $(seq 300); do
    T capture-pane -p -J 2>/dev/null | grep -qF -- "$1" && return 0
    sleep 0.1
  done
  fail "the pane never showed '$1'"
}

pane() { T display -p "$1"; }

# A shell in a detached pane of the given size, without the user's configuration.
start_shell() {
  T -f /dev/null new-session -d -x "$1" -y "$2" \
    "env -i PATH=/usr/bin:/bin HOME='$work' PS1='$ ' sh"
  T set-option -g status off
  wait_for '$'
}

# The terminal is back in its normal state: normal screen, cursor shown.
expect_restored() {
  [ "$(pane '#{alternate_on}')" = 0 ] || fail "still on the alternate screen"
  [ "$(pane '#{cursor_flag}')" = 1 ] || fail "cursor still hidden"
}

run_probe() { T send-keys "'$probe' --pidfile '$work/pid'; echo done-\$?" Enter; }

wait_gone() {
  local pid=$1
  for _ in $(seq 300); do
    kill -0 "$pid" 2>/dev/null || return 0
    sleep 0.1
  done
  fail "the program is still running (pid $pid) after its terminal went away"
}

case $case in
  draw)
    start_shell 80 25
    run_probe
    wait_for "Hello from the probe"
    screen=$(T capture-pane -p -e)
    for glyph in '╔' '═' '╗' '║' '╚' '╝'; do
      grep -qF -- "$glyph" <<<"$screen" || fail "no $glyph on the screen"
    done
    # Yellow on red (attribute 0x4E), bright white on blue (0x1F).
    grep -qF -- $'\e[93m\e[41mHello from the probe' <<<"$screen" || fail "no yellow on red"
    grep -qF -- $'\e[97m\e[44m╔' <<<"$screen" || fail "no bright white on blue frame"
    [ "$(pane '#{alternate_on}')" = 1 ] || fail "not on the alternate screen"
    [ "$(pane '#{cursor_flag} #{cursor_x} #{cursor_y}')" = "1 40 4" ] || fail "cursor not at 5,41"
    T send-keys Up Down Left Right Home End PPage NPage IC DC F1 F5 F10 F12 BSpace Enter Tab \
      C-Left a Z
    T send-keys -l 'é═'
    expected="4800 5000 4B00 4D00 4700 4F00 4900 5100 5200 5300 3B00 3F00 4400 8600 0E08 1C0D"
    expected+=" 0F09 7300 1E61 2C5A 0082 00CD"
    wait_for "0082 00CD"
    got=$(T capture-pane -p -S 11 -E 12 | tr -s ' \n' ' ' | sed 's/ $//')
    [ "$got" = "$expected" ] || fail "keys read: '$got', expected '$expected'"
    T send-keys Escape
    wait_for "done-0"
    expect_restored
    ;;
  small)
    start_shell 60 20
    run_probe
    wait_for "done-2"
    wait_for "at least 80 columns and 25 rows; this one has 60 columns and 20 rows."
    expect_restored
    ;;
  redirected)
    out=$("$probe" </dev/null 2>&1)
    status=$?
    [ $status = 2 ] || fail "stdin redirected: status $status"
    grep -qF "must not be redirected" <<<"$out" || fail "stdin redirected: message '$out'"
    start_shell 80 25
    T send-keys "'$probe' > '$work/out' 2> '$work/err'; echo done-\$?" Enter
    wait_for "done-2"
    grep -qF "must not be redirected" "$work/err" || fail "stdout redirected: no message"
    [ ! -s "$work/out" ] || fail "stdout redirected: escape sequences written to the file"
    ;;
  sigterm | sighup)
    signal=TERM status=143
    [ "$case" = sighup ] && signal=HUP status=129
    start_shell 80 25
    run_probe
    wait_for "Hello from the probe"
    kill -$signal "$(cat "$work/pid")"
    wait_for "done-$status"
    expect_restored
    ;;
  hangup)
    # The terminal itself goes away: once with SIGHUP, once with SIGHUP ignored (the program
    # must notice the dead terminal on its own).
    for how in plain ignored; do
      rm -f "$work/pid"
      start_shell 80 25
      if [ $how = plain ]; then
        run_probe
      else
        # Ending on its own, the sanitizer build's program runs the leak check at exit, which
        # stops the program with ptrace; the SIGCONT a hangup sends can cancel that stop, and the
        # check and the program then wait for each other for ever. Leaks are not this case's
        # business.
        T send-keys "ASAN_OPTIONS=detect_leaks=0 sh -c \"trap '' HUP; exec '$probe' --pidfile '$work/pid'\"" Enter
      fi
      wait_for "Hello from the probe"
      pid=$(cat "$work/pid")
      T kill-server
      wait_gone "$pid"
    done
    ;;
  child)
    # A child program writes on the screen; once it has ended the screen is as it was.
    start_shell 80 25
    T send-keys "'$probe' --child --pidfile '$work/pid'; echo done-\$?" Enter
    wait_for "after the child"
    screen=$(T capture-pane -p)
    grep -qF "junk" <<<"$screen" && fail "the child's output is still on the screen"
    grep -qF "Hello from the probe" <<<"$screen" || fail "the screen was not repainted"
    [ "$(pane '#{alternate_on}')" = 1 ] || fail "not on the alternate screen"
    [ "$(pane '#{cursor_flag} #{cursor_x} #{cursor_y}')" = "1 40 4" ] || fail "cursor not back"
    T send-keys a
    wait_for "1E61"
    T send-keys Escape
    wait_for "done-0"
    expect_restored
    ;;
  piped-child)
    # Children whose output comes through the platform, as the installer runs the archiver:
    # one that writes nothing finds the terminal as the program keeps it (no output
    # processing: it was not lent for nothing), one that writes is shown and then painted over.
    start_shell 80 25
    T send-keys "'$probe' --piped-children '$work/modes' --pidfile '$work/pid'; echo done-\$?" Enter
    wait_for "after the children"
    grep -qw -- "-opost" "$work/modes" || fail "the terminal was lent to a child that wrote nothing: $(cat "$work/modes")"
    screen=$(T capture-pane -p)
    grep -qF "junk" <<<"$screen" && fail "the child's output is still on the screen"
    grep -qF "Hello from the probe" <<<"$screen" || fail "the screen was not repainted"
    T send-keys Escape
    wait_for "done-0"
    expect_restored
    ;;
  quick-children)
    # Frames and children that come faster than screens are worth sending: the screen of the
    # slow child that follows them shows while it runs, not only once it has ended.
    start_shell 80 25
    T send-keys "'$probe' --quick-children '$work/done' --pidfile '$work/pid'; echo done-\$?" Enter
    wait_for "slow child running"
    T capture-pane -p | grep -qF "frame 500" || fail "the animation's last frame is not shown"
    [ -e "$work/done" ] && fail "the slow child's screen came only after the child had ended"
    wait_for "after the children"
    T send-keys Escape
    wait_for "done-0"
    expect_restored
    ;;
  *)
    echo "unknown case $case"
    exit 2
    ;;
esac
echo "ok ($case)"
