#!/usr/bin/env bash
# Installs what is missing (Debian), builds, and then starts the program or runs every test.
#   scripts/setup.sh run [nrdlm arguments]   build and start nrdlm
#   scripts/setup.sh test                    build both configurations and run all tests
#   scripts/setup.sh package                 build the Debian package nrdlm_VERSION_amd64.deb
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
    cmake ninja-build g++ pkg-config git
    qt6-base-dev qt6-serialport-dev
    libcurl4-openssl-dev libssl-dev zlib1g-dev libzip-dev libsimpleini-dev libgif-dev libusb-1.0-0-dev
    libcpp-httplib-dev libgtest-dev libgmock-dev libbenchmark-dev
    clang libclang-rt-14-dev clang-format ccache
    xvfb xauth fonts-dejavu-core poppler-utils
    dpkg-dev file desktop-file-utils libxml2-utils shared-mime-info groff-base
    zip unzip
    lintian appstream bash-completion mtools dosfstools fusefat debootstrap weston qt6-wayland
)
JOBS=${JOBS:-2}

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_missing() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
    done
    if [ ${#missing[@]} -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        as_root apt-get update -qq
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
    fi
    use_ccache
}

# A compiler cache keyed on paths inside the tree, so a second clone on the same machine (CI, a fresh
# check-out) finds what the first one compiled.
use_ccache() {
    command -v ccache >/dev/null || return 0
    export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=true
    export CCACHE_SLOPPINESS=include_file_mtime,include_file_ctime,time_macros
    export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-10G}
    CACHE_OPTIONS=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
}
CACHE_OPTIONS=()

build() { # build DIR [cmake options...]
    local dir=$1; shift
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${CACHE_OPTIONS[@]}" "$@" >/dev/null
    cmake --build "$dir" -j "$JOBS"
}

run_tests() { # run_tests DIR
    (cd "$1" && QT_QPA_PLATFORM=offscreen UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 ctest --output-on-failure -j "$JOBS" --timeout 600)
}

package() { # the Debian package build/nrdlm_VERSION_amd64.deb from the windowed build, checked
    # Only what the package holds is built here; a test build has built it all already.
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DNRDLM_GUI=ON >/dev/null
    cmake --build build -j "$JOBS" --target nrdlm nrdlm-cli nrdlm_help cradlekit64 cradlekit32 nrdlm_package_files
    rm -f build/nrdlm_*.deb
    (cd build && cpack -G DEB >/dev/null)
    bash packaging/check-package.sh build/nrdlm_*.deb
}

clean_install() { # the package in a clean Debian 12 root (skipped, with the reason, where none can be made)
    bash packaging/check-clean-install.sh build/nrdlm_*.deb
}

case "${1:-}" in
run)
    shift
    install_missing
    build build -DNRDLM_GUI=ON
    if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
        exec xvfb-run -a build/src/app/nrdlm "$@"
    fi
    exec build/src/app/nrdlm "$@"
    ;;
test)
    install_missing
    # The tree stays formatted, and both builds warning-free.
    git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
    # The layering check (libraries and the command-line tool without any widget code), built with
    # the address and undefined-behaviour sanitizers.
    build build-nogui -DNRDLM_GUI=OFF -DNRDLM_BENCH=OFF -DNRDLM_SANITIZE=ON -DNRDLM_WERROR=ON
    run_tests build-nogui
    build build -DNRDLM_GUI=ON -DNRDLM_WERROR=ON
    run_tests build
    package
    clean_install
    # The dive loader, the TDC-3 answer splitter and the restore against generated input for a while
    # each (clang, libFuzzer, sanitizers); longer runs by hand with FUZZ_SECONDS.
    FUZZ_SECONDS=${FUZZ_SECONDS:-30} FUZZ_CMAKE_OPTIONS="${CACHE_OPTIONS[*]}" bash scripts/fuzz.sh
    ;;
package)
    install_missing
    package
    cp build/nrdlm_*.deb .
    echo "Install it with: sudo apt-get install ./$(basename build/nrdlm_*.deb)"
    ;;
*)
    echo "usage: $0 run|test|package" >&2
    exit 1
    ;;
esac
