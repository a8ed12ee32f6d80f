# Sourced by run.sh and test.sh: installs the Debian packages the build and the tests need.

tocalet_packages_build=(
    cmake ninja-build g++ qt6-base-dev qt6-base-dev-tools qt6-multimedia-dev qt6-tools-dev
    qt6-tools-dev-tools libgtest-dev fonts-ipafont-gothic qt6-documentation-tools assistant-qt6
    libqt6sql6-sqlite libx11-dev libxcb1-dev qt6-translations-l10n qt6-websockets-dev libqrencode-dev
    pkgconf
)
tocalet_packages_test=(
    xvfb openbox x11-utils xdotool wmctrl imagemagick locales pulseaudio pulseaudio-utils sox
    clang clang-format libclang-rt-14-dev util-linux desktop-file-utils appstream dpkg-dev
    dbus-daemon dbus-bin libglib2.0-bin at-spi2-core faketime metacity stress-ng dunst
    python3-gi gir1.2-atspi-2.0 python3-dbus chromium chromium-driver zbar-tools
)
# The portable layers built for Windows and tested under wine; GoogleTest from its sources.
tocalet_packages_windows=(cmake ninja-build g++-mingw-w64-x86-64-posix wine wine64 googletest)
tocalet_packages_bench=(xvfb openbox x11-utils xdotool stress-ng strace python3)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

ensure_packages() {
    local missing=()
    for p in "$@"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' ||
            missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    as_root apt-get update -q
    as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends \
        "${missing[@]}"
}

# The tests read time formats of these locales through glibc, which needs them generated.
ensure_locales() {
    for l in fi_FI ja_JP; do
        locale -a 2>/dev/null | grep -qi "^$l.utf-\?8$" && continue
        as_root localedef -i "$l" -f UTF-8 "$l.UTF-8"
    done
}
