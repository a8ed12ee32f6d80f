#!/usr/bin/env bash
# Checks the program as it is installed. The dev build goes into a temporary prefix, where the
# file list, the desktop entry and the software-centre metadata are checked. Then the Debian
# package is built (in build/pkg, kept between runs), installed into the system and its program
# started as a new user would start it: another user than root, with an empty home. The help is
# opened from the menu and must come from the installed collection, and closing the window must
# write the per-user settings file. The package is removed again at the end.
#
# Needs build/dev built, and for the package steps root or sudo, and the X server and window
# manager of $DISPLAY (scripts/test.sh starts them). Ends with a PASS or FAIL line.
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
package_in_system=0
app_pid=
cleanup() {
    if [ -n "$app_pid" ]; then kill "$app_pid" 2>/dev/null || true; fi
    if [ "$package_in_system" = 1 ]; then "${as_root[@]}" dpkg -r tocalet >/dev/null 2>&1 || true; fi
    rm -rf "$work"
}
trap cleanup EXIT

if [ "$(id -u)" -eq 0 ]; then
    as_root=()
elif command -v sudo >/dev/null; then
    as_root=(sudo)
else
    as_root=(false)
fi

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
    lib/tocalet/tocalet-sound.so
    share/applications/org.tocalet.Tocalet.desktop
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
quietly appstreamcli validate --no-net "$prefix/share/metainfo/org.tocalet.Tocalet.metainfo.xml" ||
    fail "appstreamcli validate"
# The metadata's launchable must name the desktop entry installed beside it.
quietly appstreamcli validate-tree --no-net "$prefix" || fail "appstreamcli validate-tree"

# The Debian package, from a release build of its own.
arch=$(dpkg --print-architecture)
deb="build/pkg/deb/tocalet_1.0.0_${arch}.deb"
quietly cmake -S . -B build/pkg -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DTOCALET_BUILD_TESTS=OFF -DTOCALET_BUILD_BENCH=OFF
quietly cmake --build build/pkg
rm -f build/pkg/deb/*.deb
quietly cpack --config build/pkg/CPackConfig.cmake -G DEB -B build/pkg/deb
[ -f "$deb" ] || fail "cpack made no $deb"
# The sound module is loaded by hand, yet its libraries must be among the package's dependencies.
dpkg-deb -f "$deb" Depends | grep -q 'libqt6multimedia6' ||
    fail "the package does not depend on Qt Multimedia"

if dpkg-query -W -f='${Status}' tocalet 2>/dev/null | grep -q 'install ok installed'; then
    skip package "a tocalet package is installed on this system already; not replacing it"
elif [ "${as_root[*]}" = false ]; then
    skip package "installing it needs root or sudo"
elif [ -f "$deb" ]; then
    package_in_system=1
    quietly "${as_root[@]}" dpkg -i "$deb" || fail "dpkg -i $deb"
fi

if [ "$package_in_system" = 1 ] && [ -x /usr/bin/Tocalet ]; then
    for f in /usr/share/tocalet/sounds/chimes.wav /usr/share/tocalet/Tocalet.hlp \
        /usr/lib/tocalet/tocalet-sound.so; do
        [ -s "$f" ] || fail "the package did not install $f"
    done
fi

if [ "$package_in_system" = 1 ] && [ -x /usr/bin/Tocalet ] && [ -z "${DISPLAY:-}" ]; then
    skip run "no X display (DISPLAY)"
elif [ "$package_in_system" = 1 ] && [ -x /usr/bin/Tocalet ]; then
    # A new user: an empty home, nothing of this session's environment but the display. Root
    # could write beside /usr/bin/Tocalet, which no user can, so root runs it as nobody.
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
        /usr/bin/Tocalet >"$work/program.log" 2>&1 &
    app_pid=$!

    wid=
    for _ in $(seq 100); do
        wid=$(xdotool search --all --onlyvisible --pid "$app_pid" --name ' - Tocalet$' 2>/dev/null |
            head -n 1) || true
        [ -n "$wid" ] && break
        sleep 0.1
    done
    if [ -z "$wid" ]; then
        fail "the installed program showed no window"
        cat "$work/program.log" >&2
    else
        sleep 0.3 # the frame arrives shortly after the window is mapped
        # The menu over the counter, then its access keys: ヘルプ(&H), 目次(&C).
        xdotool mousemove --window "$wid" 130 12 click 3
        sleep 0.4
        xdotool key --delay 150 h c
        help=
        for _ in $(seq 100); do
            help=$(pgrep -a -P "$app_pid" | grep -F -- '-collectionFile /usr/share/tocalet/Tocalet.hlp') &&
                break
            sleep 0.1
        done
        [ -n "$help" ] ||
            fail "no help engine showing /usr/share/tocalet/Tocalet.hlp; children: $(pgrep -a -P "$app_pid" || echo none)"
        help_pid=${help%% *}

        wmctrl -i -c "$wid"
        for _ in $(seq 50); do
            kill -0 "$app_pid" 2>/dev/null || break
            sleep 0.1
        done
        if kill -0 "$app_pid" 2>/dev/null; then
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
    [ ! -e /usr/bin/Tocalet.ini ] || fail "the program wrote /usr/bin/Tocalet.ini"
fi

if [ "$package_in_system" = 1 ]; then
    quietly "${as_root[@]}" dpkg -r tocalet || fail "dpkg -r tocalet"
    package_in_system=0
    [ ! -e /usr/bin/Tocalet ] || fail "dpkg -r left /usr/bin/Tocalet"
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
