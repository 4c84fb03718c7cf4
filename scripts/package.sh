#!/usr/bin/env bash
# Builds the Debian package zfet_VERSION_ARCH.deb at the top of the tree with
# debian/rules (the build in build-deb/), checks its files and control fields
# against the install rules (install/check_package.cmake), and runs lintian,
# which must report no error.
set -euo pipefail
cd "$(dirname "$0")/.."

dpkg-checkbuilddeps
# debian/rules is run as dpkg-buildpackage would run it, without a source
# package and the files around it in the parent folder: without root, as
# debian/control allows, and on every core.
export DEB_RULES_REQUIRES_ROOT=no
export DEB_BUILD_OPTIONS="parallel=${JOBS:-$(nproc)}${DEB_BUILD_OPTIONS:+ $DEB_BUILD_OPTIONS}"
# The stamp of the last build would make debhelper skip this one.
rm -f debian/debhelper-build-stamp
ZFET_DEB_DESTDIR="$PWD" debian/rules binary

deb="zfet_$(dpkg-parsechangelog -S Version)_$(dpkg --print-architecture).deb"
cmake -DMODE=deb -DDEB="$deb" -DSOURCE=. -DBUILD=build-deb -DWORK=build-deb/package-check \
  -P install/check_package.cmake
lintian --fail-on error --info "$deb"
echo "$deb: built and checked"
