#!/usr/bin/env bash
# korvala.exe under Wine on a virtual X server with a window manager (openbox), looked at from
# outside as a person would:
#   wine_desktop_test.sh KORVALA_EXE WINDOW_PROBE_EXE CAPTION_HOLD_EXE LIST_SIZES_EXE
# 1. It starts with the caption "Korvala". A click on Scan (xdotool, at the button's place) scans a
#    prepared tree on Wine's drive Z:; right after, the main window's WM_NAME read with xprop from
#    another process is the walk's last progress line, and the results window's edit control holds
#    the four lines. Then the keyboard opens a subdirectory, and a scan there shows its lines.
#    Once more with --jobs 1 and the directory on the command line: the same caption and lines.
# 2. In a tree with two subdirectories that may not be entered, Scan gives the error box (caption,
#    text, stop icon, one OK, the main window disabled while it is up) and no results window, and
#    the same box and caption with --jobs 1, 16 and the default. A wrong command line, or a
#    directory on it that cannot be entered, gives a box and exit code 2.
# 3. Choosing a drive that cannot be entered gives its error box; the selector goes back to the
#    list's drive.
# 4. The task bar: the window manager lists the application window, titled "Korvala", as the one
#    window of the program that a task bar shows; the other windows skip it, whatever the main
#    window's caption says. Minimising and activating that window (as a task bar does) hides and
#    shows the main window and gives it the keyboard; the main window's minimise minimises it;
#    closing it ends the program, but not while the results window is up. Started minimised, the
#    program shows only that window, minimised, until it is restored.
# 5. With the screen at 144 pixels per inch, the windows are scaled from their 120-ppi design; at
#    192 the Scan button's strip is aligned from the start, the torch is its 2x drawing and the
#    window opens at twice its position.
# 6. The directory list shows every subdirectory: names beginning with "." and Linux symbolic links
#    to directories (which Wine shows as directories with a reparse point) too; opening a link's
#    line goes to the link's path, and a scan there is of that path.
# 7. A caption set through the scan's progress sink while the thread takes no message, as in a
#    scan, is read by another X client meanwhile (caption_hold.cpp).
# A directory without permissions stops only an ordinary user, so as root the whole test runs as
# nobody. Each wait is bounded (the probe gives up after 20 s); the Wine server is ended at the end.
set -euo pipefail
korvala=$1
probe=$2
hold=$3
list_sizes=$4

if [[ $(id -u) -eq 0 ]]; then
    # Copies that nobody may read wherever the build lies; the copy of the test removes them.
    copies=$(mktemp -d /tmp/korvala-wine-desktop-copies-XXXXXX)
    cp "$0" "$korvala" "$probe" "$hold" "$list_sizes" "$copies/"
    chown -R 65534:65534 "$copies"
    chmod -R a+rX "$copies"
    exec setpriv --reuid=65534 --regid=65534 --clear-groups env -u XDG_RUNTIME_DIR HOME="$copies" \
        KORVALA_COPIES="$copies" \
        KORVALA_BUILT="$(realpath "$korvala")" \
        "$copies/$(basename "$0")" "$copies/$(basename "$korvala")" "$copies/$(basename "$probe")" \
        "$copies/$(basename "$hold")" "$copies/$(basename "$list_sizes")"
fi

if [[ ${KORVALA_ON_DISPLAY:-} != yes ]]; then
    exec env KORVALA_ON_DISPLAY=yes xvfb-run -a -s "-screen 0 1024x768x24" "$0" "$korvala" "$probe" "$hold" \
        "$list_sizes"
fi

work=$(mktemp -d /tmp/korvala-wine-desktop-XXXXXX)
# What Wine and the window manager write for the user (Wine's server directory in TMPDIR, the
# window manager's cache and settings) goes with the test's own folder.
mkdir "$work/home" "$work/tmp"
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_CACHE_HOME=$work/home/.cache \
    XDG_DATA_HOME=$work/home/.local/share TMPDIR=$work/tmp
# A prefix of this build's own, as builds in other worktrees may run this test at the same time,
# named after the build's folder (korvala.exe is in its bin/) as tools/wine-run.sh names the
# build's own prefixes, whose --remove then removes this one too.
build=$(dirname "$(dirname "${KORVALA_BUILT:-$(realpath "$korvala")}")")
prefix=/tmp/korvala-wine-$(id -u)-$(printf '%s' "$build" | md5sum | cut -c1-12)-desktop
# Without Wine's menu builder, which would write desktop menus and file types for the user.
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d" \
    LANG=C.UTF-8
finish() {
    # The prefix is kept: it goes back to the usual resolution whatever happened.
    if [[ -n ${screen_changed:-} ]]; then
        set_screen_resolution 96 || true
    fi
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    rm -f "$prefix/dosdevices/q:"
    [[ -n ${openbox:-} ]] && kill "$openbox" 2>/dev/null || true
    chmod -R u+rwx "$work" 2>/dev/null || true
    rm -rf "$work" "${KORVALA_COPIES:-}"
}
trap finish EXIT
failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}
expect() {  # WHAT EXPECTED ACTUAL
    if [[ $2 == "$3" ]]; then
        echo "ok: $1"
    else
        fail "$1: expected [$2], got [$3]"
    fi
}

# The prefix is kept between runs, as making one takes a while (./test.sh removes it at its end).
# (Wine makes a prefix only in a directory of the user's own.)
if [[ ! -f $prefix/system.reg ]]; then
    mkdir -p "$prefix"
    wineboot -i >/dev/null 2>&1
    wineserver -w
fi

# Drive Q: of part 3, made before the Wine server starts, which reads the drives once a while.
ln -sfn "$work/no-such-directory" "$prefix/dosdevices/q:"

openbox >/dev/null 2>&1 &
openbox=$!
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id' || fail "openbox did not start"

# Z: is Wine's drive for the Unix root.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
wm_name() { xprop -id "$1" WM_NAME | sed -n 's/^WM_NAME([A-Z_]*) = "\(.*\)"$/\1/p' | sed 's/\\\\/\\/g'; }

# Keys go where the X server's focus is: waits until the window manager has given it to the main
# window.
wait_for_focus() {
    for _ in $(seq 100); do
        [[ $(xdotool getwindowfocus 2>/dev/null) == "$main" ]] && return
        sleep 0.1
    done
}

# The X windows that the window manager lists (as decimal numbers), and those of them that a task
# bar shows.
listed_windows() {
    local window
    for window in $(xprop -root _NET_CLIENT_LIST | sed -n 's/^[^#]*# //p' | tr -d ,); do
        echo $((window))
    done
}
in_task_bar() { ! xprop -id "$1" _NET_WM_STATE | grep -q _NET_WM_STATE_SKIP_TASKBAR; }
task_bar_names() {
    local window names=()
    for window in $(listed_windows); do
        in_task_bar "$window" && names+=("$(wm_name "$window")")
    done
    local IFS='|'
    echo "${names[*]}"
}
transient_for() { xprop -id "$1" WM_TRANSIENT_FOR | sed -n 's/.*# //p'; }
mapped() { xwininfo -id "$1" | grep -q 'Map State: IsViewable'; }
unmapped() { ! mapped "$1"; }
iconic() { xprop -id "$1" WM_STATE | grep -q 'window state: Iconic'; }
# xdotool looks for the focused window's client window up the tree, and can search for ever when
# the focus is on none.
focused_window() { timeout 1 xdotool getwindowfocus 2>/dev/null; }
has_focus() { [[ $(focused_window) == "$1" ]]; }
lost_focus() { ! has_focus "$1"; }
shown_with_focus() { mapped "$1" && has_focus "$1"; }
minimised() { iconic "$app" && unmapped "$main"; }
# Sets `results_window` once the results window is on the screen.
results_shown() {
    results_window=$(xdotool search --name '^ Scan Tree Results $' | head -1)
    [[ -n $results_window ]] && mapped "$results_window"
}
# Sets `app` once the one window listed is minimised, and `main` once a second one has the keyboard.
started_minimised() { app=$(listed_windows | head -1) && [[ -n $app ]] && iconic "$app"; }
restored_after_minimised_start() {
    main=$(listed_windows | sed -n 2p) && [[ -n $main ]] && has_focus "$main"
}
# What the task bar's checks say when they fail.
window_states() {
    local window
    printf '(focus %s' "$(focused_window)"
    for window in "$main" "$app"; do
        printf '; %s %s %s' "$window" "$(xwininfo -id "$window" | sed -n 's/.*Map State: //p')" \
            "$(xprop -id "$window" WM_STATE | sed -n 's/.*window state: //p')"
    done
    printf ')'
}
# Polls COMMAND... for up to 10 seconds; fails when it never succeeds.
wait_until() {
    local end=$((SECONDS + 10))
    until "$@"; do
        ((SECONDS < end)) || return 1
        sleep 0.1
    done
}

# Starts korvala.exe in the directory $1, with the arguments after it, and sets `main` to its main
# window's X window and `app` to its application window's.
start_korvala() {
    (cd "$1" && exec wine "$korvala" "${@:2}") >/dev/null 2>&1 &
    korvala_pid=$!
    button=$(wine "$probe" scan-button | tr -d '\r') || { fail "no main window"; return 1; }
    main='' app=''
    for _ in $(seq 100); do
        for window in $(listed_windows); do
            [[ $(wm_name "$window") == Korvala ]] || continue
            if in_task_bar "$window"; then app=$window; else main=$window; fi
        done
        [[ -n $main && -n $app ]] && break
        sleep 0.1
    done
}

# The resize rule, checked on the window as it is: the button's left is round((W - B) / 2) - 5 and
# the selector's round((W - C) / 2 - 5), an exact half going to the even neighbour (as printf
# rounds), W the outer width.
check_resize_rule() {  # WHEN
    local width button_width button selector_width selector
    read -r width button_width button selector_width selector < <(wine "$probe" layout | tr -d '\r') ||
        true
    expect "the resize rule $1 (outer width $width)" \
        "$(awk -v w="$width" -v b="$button_width" -v c="$selector_width" \
            'BEGIN { printf "%.0f %.0f", (w - b) / 2, (w - c) / 2 - 5 }' | awk '{ print $1 - 5, $2 }')" \
        "$button $selector"
}

# 1. A tree that is walked to its end.
mkdir -p "$work/tree/sub/deeper"
printf 'hello' >"$work/tree/a.txt"
printf '%01536d' 0 >"$work/tree/sub/b.txt"
root=$(windows_path "$work/tree")
start_korvala "$work/tree"
expect "the caption at start" "Korvala" "$(wm_name "$main")"
check_resize_rule "when first shown"
# Seen on the screen, with the focus on Scan: its focus rectangle would invert the rays.
expect "the torch at 96 pixels per inch" 20x18 "$(wine "$probe" torch "$(windows_path "$korvala")" | tr -d '\r')"
# shellcheck disable=SC2086
xdotool mousemove $button click 1
results=$(wine "$probe" results) || fail "no results window"
caption=$(wm_name "$main")
expect "the caption after the scan" "$root  4  files and folders    Size: 1541" "$caption"
expect "the results window" "$(printf '2 folders \r\n2 files 1541 bytes\r\n1.50 kilobytes\r\nIn tree %s' "$root")" "$results"
# The keyboard: Tab goes from Scan to the drive selector to the directory list; Down selects the
# line below the list's directory ("sub") and Enter opens it. The next scan shows only its own.
# (Under Wine a second click with no pointer motion since the modal window went is not always
# seen, so the keyboard presses Scan here.)
wait_for_focus
# Tab once more comes round to Scan, which Space presses.
# Escape closes the results window.
xdotool key Tab Tab Down Return Tab space
wine "$probe" results --wait-for-close >"$work/results" &
probe_pid=$!
until grep -q . "$work/results" 2>/dev/null || ! kill -0 "$probe_pid" 2>/dev/null; do
    sleep 0.1
done
xdotool key Escape
wait "$probe_pid" || fail "no results window, or it stayed after Escape"
results=$(cat "$work/results")
expect "the results window after opening sub with the keyboard" "$(printf '1 folders \r\n1 files 1536 bytes\r\n1.50 kilobytes\r\nIn tree %s\\sub' "$root")" "$results"
# Widths whose halves are exact, for the button (odd) and then the selector (even); the X window
# is the client area, so the frame's width comes off.
for width in 261 262; do
    read -r outer _ < <(wine "$probe" layout | tr -d '\r')
    read -r inner < <(xwininfo -id "$main" | awk '/Width:/ { print $2 }')
    xdotool windowsize "$main" $((width - outer + inner)) 300
    for _ in $(seq 50); do
        read -r now _ < <(wine "$probe" layout | tr -d '\r')
        [[ $now -eq $width ]] && break
        sleep 0.1
    done
    expect "the outer width after a resize" "$width" "$now"
    check_resize_rule "after a resize"
done
wine "$probe" close-main
code=0
wait "$korvala_pid" || code=$?
expect "the exit code" 0 "$code"

# 1b. The same scan on one thread, given on the command line, and on the directory given there.
start_korvala / --jobs 1 "$(windows_path "$work/tree")"
# shellcheck disable=SC2086
xdotool mousemove $button click 1
results=$(wine "$probe" results) || fail "no results window with --jobs 1"
expect "the caption after the scan with --jobs 1" "$root  4  files and folders    Size: 1541" "$(wm_name "$main")"
expect "the results window with --jobs 1" "$(printf '2 folders \r\n2 files 1541 bytes\r\n1.50 kilobytes\r\nIn tree %s' "$root")" "$results"
wine "$probe" close-main
wait "$korvala_pid" || true

# 2. A tree with two subdirectories that may not be entered: the same box and caption whatever the
# number of jobs, as the one-thread walk gives them.
mkdir -p "$work/locked/closed" "$work/locked/more/closed"
printf 'x' >"$work/locked/more/file"
chmod 000 "$work/locked/closed" "$work/locked/more/closed"
locked_caption=''
for jobs in 1 16 0; do
    start_korvala "$work/locked" --jobs $jobs
    # shellcheck disable=SC2086
    xdotool mousemove $button click 1
    box=$(wine "$probe" error-box | tr -d '\r') || fail "no error box with --jobs $jobs"
    expect "the error box with --jobs $jobs" "$(printf 'caption: Korvala\ntext: File access denied.\nstop icon: yes\nbuttons: OK\nmain window enabled: no\nowner: the application window')" "$box"
    wine "$probe" wait-enabled || fail "the main window stayed disabled"
    expect "no results window after the error with --jobs $jobs" 0 "$(wine "$probe" results-shown | tr -d '\r')"
    caption=$(wm_name "$main")
    if [[ $jobs -eq 1 ]]; then
        locked_caption=$caption
        [[ $caption =~ ^"$(windows_path "$work/locked")  "[1-4]"  files and folders    Size: "[01]$ ]] ||
            fail "the caption after the error with --jobs 1: [$caption]"
    else
        expect "the caption after the error with --jobs $jobs" "$locked_caption" "$caption"
    fi
    wine "$probe" close-main
    wait "$korvala_pid" || true
done

# 2b. What is wrong with the command line is said in a box before any window; the program ends.
(cd "$work/tree" && exec wine "$korvala" --jobs 2000) >/dev/null 2>&1 &
korvala_pid=$!
box=$(wine "$probe" error-box | tr -d '\r') || fail "no box for a wrong command line"
expect "the box for a wrong command line" "caption: Korvala|text: korvala: the number of jobs must be from 0 to 1024, not '2000'||Usage: korvala [--jobs N] [DIRECTORY]" \
    "$(head -4 <<<"$box" | tr '\n' '|' | sed 's/|$//')"
code=0
wait "$korvala_pid" || code=$?
expect "the exit code after a wrong command line" 2 "$code"
(cd "$work/tree" && exec wine "$korvala" "$(windows_path "$work/missing")") >/dev/null 2>&1 &
korvala_pid=$!
box=$(wine "$probe" error-box | tr -d '\r') || fail "no box for a missing directory"
expect "the box for a missing directory" "text: $(windows_path "$work/missing"): File not found." \
    "$(sed -n 2p <<<"$box")"
code=0
wait "$korvala_pid" || code=$?
expect "the exit code after a missing directory" 2 "$code"

# 3. A drive that cannot be entered: Wine's drive Q: leads nowhere (a drive that is not ready, "I/O
# error 21.", Wine cannot make). Up in the selector chooses the drive before Z:, which is Q:.
start_korvala "$work/tree"
wait_for_focus
xdotool key Tab Up
box=$(wine "$probe" error-box | tr -d '\r') || fail "no error box for drive Q:"
expect "the error box for drive Q:" "$(printf 'caption: Korvala\ntext: Invalid filename.\nstop icon: yes\nbuttons: OK\nmain window enabled: no\nowner: the application window')" "$box"
wine "$probe" wait-enabled || fail "the main window stayed disabled"
expect "the drive shown after the error" "Z:" "$(wine "$probe" selected-drive | tr -d '\r')"
expect "the caption after the drive's error" "Korvala" "$(wm_name "$main")"
wine "$probe" close-main
wait "$korvala_pid" || true
rm -f "$prefix/dosdevices/q:"

# 4. The task bar, which sends the window manager what wmctrl and xdotool send here.
start_korvala "$work/tree"
expect "the windows a task bar shows at start" "Korvala" "$(task_bar_names)"
expect "the main window is the application window's" "$app" "$(($(transient_for "$main")))"
icon_of() { xprop -id "$1" _NET_WM_ICON | { read -r first && printf '%s ' "$first" && md5sum; }; }
expect "the task bar's icon is the program's" "$(icon_of "$main")" "$(icon_of "$app")"
[[ $(icon_of "$app") == *'Icon (32 x 32)'* ]] || fail "the task bar's icon is not of 32 x 32"
# shellcheck disable=SC2086
xdotool mousemove $button click 1
wine "$probe" results --wait-for-close >"$work/results" &
probe_pid=$!
wait_until results_shown || fail "no results window"
expect "the windows a task bar shows with the results up" "Korvala" "$(task_bar_names)"
expect "the main window's caption meanwhile" "$root  4  files and folders    Size: 1541" \
    "$(wm_name "$main")"
# Closing from the task bar while the results window is up brings that forward; the program goes
# on.
wmctrl -i -c "$app"
wmctrl -i -a "$app"
wait_until has_focus "$results_window" ||
    fail "the results window did not take the keyboard from the task bar $(window_states)"
running=$(kill -0 "$korvala_pid" 2>/dev/null && echo running)
expect "the program after a close from the task bar with the results up" "running 1" \
    "$running $(wine "$probe" results-shown | tr -d '\r')"
xdotool key Escape
wait "$probe_pid" || fail "the results window stayed after Escape"
wait_until has_focus "$main" ||
    fail "the main window did not take the keyboard back $(window_states)"
xdotool windowminimize "$app"
wait_until unmapped "$main" ||
    fail "minimising from the task bar left the main window shown $(window_states)"
wmctrl -i -a "$app"
wait_until shown_with_focus "$main" ||
    fail "restoring from the task bar did not give the main window the keyboard $(window_states)"
# The main window's minimise button, which the window manager draws, iconifies it.
xdotool windowminimize "$main"
wait_until minimised ||
    fail "the main window's minimise did not minimise the program $(window_states)"
wmctrl -i -a "$app"
wait_until shown_with_focus "$main" ||
    fail "restoring after the main window's minimise did not bring it back $(window_states)"
# Another program takes the keyboard; activating the task bar's button gives it to the main window.
xmessage -geometry +600+500 other >/dev/null 2>&1 &
other=$!
wait_until lost_focus "$main" || fail "another program did not take the keyboard $(window_states)"
wmctrl -i -a "$app"
wait_until has_focus "$main" ||
    fail "activating from the task bar did not give the main window the keyboard $(window_states)"
kill "$other"
wmctrl -i -c "$app"
code=0
wait "$korvala_pid" || code=$?
expect "the exit code after a close from the task bar" 0 "$code"

# Started minimised (as a shortcut's "Minimised" starts it), the program is its task bar button
# alone until that is activated.
(cd "$work/tree" && exec wine start /min /wait "$(windows_path "$korvala")") >/dev/null 2>&1 &
korvala_pid=$!
main='' app=''
wait_until started_minimised ||
    fail "started minimised, the program was not minimised"
expect "the windows listed when started minimised" "Korvala" \
    "$(for window in $(listed_windows); do wm_name "$window"; done)"
wmctrl -i -a "$app"
wait_until restored_after_minimised_start ||
    fail "restoring after a minimised start did not show the main window $(window_states)"
expect "the main window after a minimised start is the application window's" "$app" \
    "$(($(transient_for "$main")))"
check_resize_rule "after a minimised start"
wmctrl -i -c "$app"
wait "$korvala_pid" || fail "the program started minimised did not end well"

# 5. On a screen of 144 pixels per inch the windows are made at 144/120 of their design.
set_screen_resolution() {
    local key
    for key in 'HKCU\Control Panel\Desktop' \
        'HKLM\System\CurrentControlSet\Hardware Profiles\Current\Software\Fonts'; do
        wine reg add "$key" /v LogPixels /t REG_DWORD /d "$1" /f >/dev/null 2>&1
    done
    wineserver -w  # the setting is read when Wine starts again
}
screen_changed=yes
set_screen_resolution 144
start_korvala "$work/tree"
expect "the windows at 144 pixels per inch" "main 302x384, results 398x143" \
    "$(wine "$probe" client-sizes | tr -d '\r')"
# 275 and 59 pixels of 1/96 inch, halves rounded up.
expect "the window's position at 144 pixels per inch" "413,89" \
    "$(wine "$probe" position | tr -d '\r')"
wine "$probe" close-main
wait "$korvala_pid" || true

# At 192 the form's client area is Panel1's scaled size exactly, so Panel1 gets no new size at
# the first layout; its strips must be aligned all the same. The position is in pixels of 1/96
# inch, as the Linux program's.
set_screen_resolution 192
start_korvala "$work/tree"
expect "the windows at 192 pixels per inch" "main 403x512, results 531x190" \
    "$(wine "$probe" client-sizes | tr -d '\r')"
expect "the Scan button's strip at 192 pixels per inch" "1,430 401x81" \
    "$(wine "$probe" scan-strip | tr -d '\r')"
expect "the window's position at 192 pixels per inch" "550,118" \
    "$(wine "$probe" position | tr -d '\r')"
expect "the torch at 192 pixels per inch" 40x36 \
    "$(wine "$probe" torch "$(windows_path "$korvala")" | tr -d '\r')"
check_resize_rule "at 192 pixels per inch"
wine "$probe" close-main
wait "$korvala_pid" || true
set_screen_resolution 96
screen_changed=''

# 6. Every subdirectory in the list, and a link's line opened.
mkdir -p "$work/listing/.config" "$work/listing/plain" "$work/listing/real/inside"
printf '%01536d' 0 >"$work/listing/real/inside/f"
ln -s real "$work/listing/link"
listing=$(windows_path "$work/listing")
# The path lines from Z:\ down to $1, one a line.
path_lines() { printf 'Z:\\\n'; printf '%s\n' "${1#/}" | tr / '\n'; }
start_korvala "$work/listing"
expect "the list's lines" "$(path_lines "$work/listing"; printf '%s\n' .config link plain real)" \
    "$(wine "$probe" list-lines | tr -d '\r')"
wait_for_focus
xdotool key Tab Tab
wine "$probe" select-line link || fail "no line for the link"
xdotool key Return
in_the_link() { [[ $(wine "$probe" list-lines | tr -d '\r' | tail -1) == inside ]]; }
wait_until in_the_link || true
expect "the list's lines in the link" "$(path_lines "$work/listing/link"; echo inside)" \
    "$(wine "$probe" list-lines | tr -d '\r')"
xdotool key Tab space
results=$(wine "$probe" results) || fail "no results window for the link"
expect "the results window for the link" "$(printf '1 folders \r\n1 files 1536 bytes\r\n1.50 kilobytes\r\nIn tree %s\\link' "$listing")" "$results"
wine "$probe" close-main
wait "$korvala_pid" || true

# 7. Wine sends a caption to the X server when the thread next looks at its messages or goes to
#    the server for something else; a scan's thread does neither unless the sink makes it, and
#    another client would see the captions in bursts, as Wine's buffer fills.
coproc HOLD { wine "$hold"; }
read -r held_window <&"${HOLD[0]}" || true
held_window=${held_window%$'\r'}
expect "a held thread's caption, read by another client" 'Z:\held  7  files and folders    Size: 42' \
    "$(wm_name "$held_window")"
eval "exec ${HOLD[1]}>&-"
wait "$HOLD_PID" || true

# 8. The sizes a screen reader reads, from the list's accessible object.
mkdir -p "$work/sizes/big/inner" "$work/sizes/small" "$work/sizes/.dot"
printf '%010d' 0 >"$work/sizes/e"
printf '%03000d' 0 >"$work/sizes/big/a"
printf '%01000d' 0 >"$work/sizes/big/inner/b"
printf '%0100d' 0 >"$work/sizes/small/c"
printf '%050d' 0 >"$work/sizes/.dot/d"
# Each path line down to $1 with no description, one a line.
undescribed_path_lines() { path_lines "$1" | sed '$d' | sed 's/$/\t/'; }
root_line=$'sizes\t4,110 bytes in 4 files and 3 folders'
expect "the sizes a screen reader reads: none before a scan, then the scan's, then one level down" \
    "$(undescribed_path_lines "$work/sizes"; printf 'sizes\t\n.dot\t\nbig\t\nsmall\t\n\n'
        undescribed_path_lines "$work/sizes"; printf '%s\n' "$root_line"
        printf '.dot\tNo size: the scan does not count names beginning with "."\n'
        printf 'big\t4,000 bytes in 2 files and 1 folder\nsmall\t100 bytes in 1 file and 0 folders\n\n'
        printf '4,110 bytes in 4 files and 3 folders\n10 bytes in the files directly in it\nScanned \n\n'
        undescribed_path_lines "$work/sizes"; printf '%s\n' "$root_line"
        printf 'big\t4,000 bytes in 2 files and 1 folder\ninner\t1,000 bytes in 1 file and 0 folders')" \
    "$(wine "$list_sizes" "$(windows_path "$work/sizes")" big 2>/dev/null | tr -d '\r')"

if [[ $failures -ne 0 ]]; then
    echo "$failures check(s) failed" >&2
    exit 1
fi
echo "all checks passed"
