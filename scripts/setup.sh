#!/usr/bin/env bash
# Installs what building and testing libyxptz needs on Debian 12, when it is
# missing. Needs root (or sudo) only when something must be installed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(g++ cmake make pkg-config libglib2.0-dev libgtest-dev libgmock-dev libbenchmark-dev
          valgrind binutils clang-format)
packages+=(clang libclang-rt-14-dev gcovr)  # fuzz targets (libFuzzer runtime) and coverage reports
packages+=(gi-docgen gobject-introspection libgirepository1.0-dev)  # the HTML reference of the header (docs target)
packages+=(abigail-tools)  # abidw/abidiff: the ABI baseline check
packages+=(libsoup-3.0-dev libjson-glib-dev libglib2.0-dev-bin chromium)  # yxptz view: HTTP, JSON, the page's GResource, the browser test
# The browser test's Node.js and npm: Debian's, unless the machine has its own.
command -v node >/dev/null && command -v npm >/dev/null || packages+=(nodejs npm)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo="sudo"
    $sudo apt-get -o DPkg::Lock::Timeout=600 update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y \
        --no-install-recommends "${missing[@]}"
fi

# yxptz view's browser test: puppeteer-core at the version of its lockfile,
# without a browser of its own (it drives Debian's chromium).
browser_test="$root/tests/view/browser"
if ! cmp -s "$browser_test/package-lock.json" "$browser_test/node_modules/.yxptz-lock"; then
    echo "Installing the browser test's npm packages"
    (cd "$browser_test" && PUPPETEER_SKIP_DOWNLOAD=1 npm ci --no-audit --no-fund --loglevel=error)
    cp "$browser_test/package-lock.json" "$browser_test/node_modules/.yxptz-lock"
fi
