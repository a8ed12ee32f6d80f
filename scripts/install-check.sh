#!/usr/bin/env bash
# Checks the program as it is installed, without installing anything into this system. The dev
# build goes into a temporary prefix, where the file list, the desktop entry and the
# software-centre metadata are checked. Then the Debian package is built (in build/pkg, kept
# between runs), its fields and dependencies are read, and it is unpacked into a temporary root
# that no one may write to, as an installed copy would be. Its program is started there as a new
# user would start it: another user than root, with an empty home; it finds its data through its
# own folder (bin/../share/tocalet). The help is opened from the menu and must come from the
# unpacked collection, and closing the window must write the per-user settings file.
#
# Needs build/dev built, and the X server and window manager of $DISPLAY (scripts/test.sh starts
# them). The unpacked program uses this system's Qt libraries. Ends with a PASS or FAIL line.
set -euo pipefail
cd "$(dirname "$0")/.."

failures=0
skipped=()
fail() {
    echo "install-check: FAIL: $*" >&2
    failures=$((failures + 1))
}
skip() {
    echo "install-check: SKIP: $1: $2"
    skipped+=("$1")
}

work=$(mktemp -d)
app_pid=
cleanup() {
    if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
    # The unpacked root was made read-only.
    chmod -R u+w "$work" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# Runs a step quietly, showing its output only when it fails.
quietly() {
    local log="$work/step.log"
    if ! "$@" >"$log" 2>&1; then
        cat "$log" >&2
        return 1
    fi
}

# The dev build in a prefix: exactly these files, and valid desktop files.
prefix="$work/prefix"
quietly cmake --install build/dev --prefix "$prefix"
expected=(
    bin/Tocalet
    lib/tocalet/tocalet-help.so
    lib/tocalet/tocalet-sound.so
    share/applications/org.tocalet.Tocalet.desktop
    share/dbus-1/interfaces/org.tocalet.Tocalet1.xml
    share/dbus-1/services/org.tocalet.Tocalet.service
    share/doc/tocalet/copyright
    share/icons/hicolor/128x128/apps/tocalet.png
    share/icons/hicolor/16x16/apps/tocalet.png
    share/icons/hicolor/32x32/apps/tocalet.png
    share/icons/hicolor/48x48/apps/tocalet.png
    share/icons/hicolor/64x64/apps/tocalet.png
    share/icons/hicolor/scalable/apps/tocalet.svg
    share/metainfo/org.tocalet.Tocalet.metainfo.xml
    share/tocalet/Tocalet.hlp
    share/tocalet/sounds/chimes.wav
    share/tocalet/sounds/default.wav
    share/tocalet/tocalet.qch
)
installed=$(cd "$prefix" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
wanted=$(printf '%s\n' "${expected[@]}" | LC_ALL=C sort)
if [ "$installed" != "$wanted" ]; then
    fail "installed files differ from the expected list:"
    diff <(echo "$wanted") <(echo "$installed") >&2 || true
fi
desktop-file-validate "$prefix/share/applications/org.tocalet.Tocalet.desktop" ||
    fail "desktop-file-validate"
metainfo="$prefix/share/metainfo/org.tocalet.Tocalet.metainfo.xml"
# Pedantic: only the note on the capital in the component's id is left, which the id keeps.
report=$(appstreamcli validate --pedantic --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $report"
if echo "$report" | grep -E '^[EWI]: ' >&2; then fail "appstreamcli validate --pedantic reports the lines above"; fi
grep -q '\.invalid' "$metainfo" && fail "the AppStream file holds a placeholder address"
desktop="$prefix/share/applications/org.tocalet.Tocalet.desktop"
for line in 'Comment\[ja\]=' 'GenericName\[ja\]=' 'Keywords\[ja\]=.*プレゼン' 'StartupNotify=true' \
    'DBusActivatable=true'; do
    grep -q "^$line" "$desktop" || fail "the desktop entry has no line $line"
done
grep -qi 'countdown' "$desktop" && fail "the desktop entry offers a countdown, which the program has not"
# The bus starts the program that the prefix holds, under the entry's name.
service="$prefix/share/dbus-1/services/org.tocalet.Tocalet.service"
grep -qx 'Name=org.tocalet.Tocalet' "$service" || fail "the bus service file names another service"
grep -qx "Exec=$prefix/bin/Tocalet" "$service" || fail "the bus service file starts $(grep ^Exec= "$service")"
# The metadata's launchable must name the desktop entry installed beside it.
quietly appstreamcli validate-tree --no-net "$prefix" || fail "appstreamcli validate-tree"

# The Debian package, from a release build of its own; its name carries the project's version.
arch=$(dpkg --print-architecture)
quietly cmake -S . -B build/pkg -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTOCALET_BUILD_TESTS=OFF -DTOCALET_BUILD_BENCH=OFF
quietly cmake --build build/pkg
version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' build/pkg/CPackConfig.cmake)
[ -n "$version" ] || fail "no CPACK_PACKAGE_VERSION in build/pkg/CPackConfig.cmake"
deb="build/pkg/deb/tocalet_${version}_${arch}.deb"
rm -f build/pkg/deb/*.deb
quietly cpack --config build/pkg/CPackConfig.cmake -G DEB -B build/pkg/deb
if [ ! -f "$deb" ]; then
    fail "cpack made no $deb; it made: $(ls build/pkg/deb/*.deb 2>/dev/null || echo nothing)"
    echo "install-check: FAIL ($failures problems)"
    exit 1
fi

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = tocalet ] || fail "the package is named '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "the package's version is '$(field Version)', not $version"
[ "$(field Architecture)" = "$arch" ] || fail "the package is for '$(field Architecture)'"
# The modules are loaded by hand, yet their libraries must be among the package's dependencies.
field Depends | grep -q 'libqt6multimedia6' || fail "the package does not depend on Qt Multimedia"
field Depends | grep -q 'libqt6help6' || fail "the package does not depend on Qt Help"
field Depends | grep -q 'libqt6widgets6' || fail "the package does not depend on Qt Widgets"
field Depends | grep -q 'libqt6dbus6' || fail "the package does not depend on Qt D-Bus, through which it is driven"
field Depends | grep -q 'libqt6sql6-sqlite' || fail "the package does not depend on the SQLite driver that Qt Help reads with"
field Depends | grep -q 'qt6-translations-l10n' || fail "the package does not depend on Qt's translations"
field Recommends | grep -q 'assistant-qt6' || fail "the package does not recommend assistant-qt6"

# Unpacked, the package holds what the prefix held, under /usr.
root="$work/root"
quietly dpkg-deb -x "$deb" "$root"
unpacked=$(cd "$root" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
if [ "$unpacked" != "$(printf 'usr/%s\n' "${expected[@]}" | LC_ALL=C sort)" ]; then
    fail "the package's files differ from the expected list:"
    diff <(printf 'usr/%s\n' "${expected[@]}" | LC_ALL=C sort) <(echo "$unpacked") >&2 || true
fi
for f in usr/share/tocalet/sounds/chimes.wav usr/share/tocalet/Tocalet.hlp \
    usr/lib/tocalet/tocalet-sound.so usr/lib/tocalet/tocalet-help.so \
    usr/share/dbus-1/interfaces/org.tocalet.Tocalet1.xml \
    usr/share/dbus-1/services/org.tocalet.Tocalet.service; do
    [ -s "$root/$f" ] || fail "the package holds no $f"
done
grep -qx 'Exec=/usr/bin/Tocalet' "$root/usr/share/dbus-1/services/org.tocalet.Tocalet.service" ||
    fail "the package's bus service file does not start /usr/bin/Tocalet"
# Like an installed copy, the program's folder is not the user's to write.
chmod -R a-w "$root"
program="$root/usr/bin/Tocalet"

# The program's viewable popup menus: override-redirect windows of its class.
popups() {
    local id n=0 info
    for id in $(xdotool search --classname Tocalet 2>/dev/null); do
        info=$(xwininfo -id "$id" 2>/dev/null) || continue
        if grep -q IsViewable <<<"$info" && grep -q 'Override Redirect State: yes' <<<"$info"; then
            n=$((n + 1))
        fi
    done
    echo "$n"
}

# Runs the command every tenth of a second until it succeeds, for at most the given seconds.
wait_until() {
    local tenths=$(($1 * 10))
    shift
    for _ in $(seq "$tenths"); do
        "$@" && return 0
        sleep 0.1
    done
    return 1
}

if [ ! -x "$program" ]; then
    fail "the package holds no runnable usr/bin/Tocalet"
elif [ -z "${DISPLAY:-}" ]; then
    skip run "no X display (DISPLAY)"
else
    # A new user: an empty home, nothing of this session's environment but the display. Root
    # could write beside the program in spite of the modes, so root runs it as nobody.
    home="$work/home"
    mkdir -p "$home/runtime"
    chmod 700 "$home/runtime"
    run_as=()
    if [ "$(id -u)" -eq 0 ]; then
        chmod 711 "$work"
        chown -R nobody:nogroup "$home"
        run_as=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
    fi
    "${run_as[@]}" env -i DISPLAY="$DISPLAY" HOME="$home" XDG_CONFIG_HOME="$home/.config" \
        XDG_RUNTIME_DIR="$home/runtime" PATH=/usr/bin:/bin LANG=C.UTF-8 QT_QPA_PLATFORM=xcb \
        "$program" >"$work/program.log" 2>&1 &
    app_pid=$!

    wid=
    find_window() {
        wid=$(xdotool search --all --onlyvisible --pid "$app_pid" --name ' - Tocalet$' 2>/dev/null |
            head -n 1) || true
        [ -n "$wid" ]
    }
    if ! wait_until 10 find_window; then
        fail "the unpacked program showed no window"
        cat "$work/program.log" >&2
    else
        # Clicks mean nothing before the window manager has framed the window.
        framed() { xprop -id "$wid" _NET_FRAME_EXTENTS | grep -q '= '; }
        wait_until 5 framed || fail "the window got no frame"
        # The menu over the counter, then its access keys: ヘルプ(&H), 目次(&C).
        xdotool mousemove --window "$wid" 130 12 click 3
        menus_open() { [ "$(popups)" -ge "$1" ]; }
        wait_until 5 menus_open 1 || fail "no menu opened"
        xdotool key h
        wait_until 5 menus_open 2 || fail "no help menu opened"
        xdotool key c
        help=
        find_help() {
            help=$(pgrep -a -P "$app_pid" |
                grep -F -- "-collectionFile $root/usr/share/tocalet/Tocalet.hlp")
        }
        wait_until 10 find_help ||
            fail "no help engine showing $root/usr/share/tocalet/Tocalet.hlp; children: $(pgrep -a -P "$app_pid" || echo none)"
        help_pid=${help%% *}

        wmctrl -i -c "$wid"
        ended() { ! kill -0 "$app_pid" 2>/dev/null; }
        if ! wait_until 5 ended; then
            fail "the program did not end when its window was closed"
        else
            wait "$app_pid" || fail "the program ended with status $?"
            app_pid=
        fi
        [ -s "$home/.config/tocalet/Tocalet.ini" ] ||
            fail "closing did not write \$XDG_CONFIG_HOME/tocalet/Tocalet.ini"
        if [ -n "$help_pid" ] && kill -0 "$help_pid" 2>/dev/null; then
            fail "the help engine outlived the program"
            kill "$help_pid" || true
        fi
    fi
    [ ! -e "$root/usr/bin/Tocalet.ini" ] || fail "the program wrote usr/bin/Tocalet.ini"
fi

if [ "$failures" -gt 0 ]; then
    echo "install-check: FAIL ($failures problems)"
    exit 1
fi
if [ ${#skipped[@]} -gt 0 ]; then
    echo "install-check: PASS (skipped: ${skipped[*]})"
else
    echo "install-check: PASS"
fi
