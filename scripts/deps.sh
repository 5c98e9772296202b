#!/usr/bin/env bash
# Installs the Debian packages Orvex needs to build, test and run; quiet when all are there.
set -euo pipefail
packages=(
  g++ cmake make
  ninja-build           # CI builds with Ninja, which keeps both cores of its machine busy
  qt6-base-dev          # desktop front end (Qt 6 Widgets)
  qt6-charts-dev        # the figures of orvex-lab report
  libqt6opengl6-dev     # Qt Charts' CMake files need Qt's OpenGL ones, which its package omits
  libsqlcipher-dev      # the encrypted experiment database
  libssl-dev            # key derivation, done once per run
  libicu-dev            # Unicode case folding of participants' names
  libgtest-dev          # unit tests
  clang-format          # the one layout of the code: CI checks it, make format applies it
  sqlcipher             # command-line access for researchers analysing the data
  fonts-dejavu-core     # a fixed-pitch font for the scenario tables
  libpq-dev             # the PostgreSQL backend: a lab of stations on one server
  postgresql            # the server the tests start for that backend's test pass
  dpkg-dev file         # make package: dpkg-shlibdeps and file give the package its dependencies
  lintian               # CI checks the package as the distribution's own checker does
  python3-pandas        # the README's analysis snippet, which a test runs on an export
  nodejs                # the tests validate the export's data package with the Frictionless libraries
  poppler-utils         # the report's tests read its PDF back (pdftotext, pdftoppm)
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Debian's nodejs comes without npm, which has a package of its own; other builds bring it along.
command -v npm >/dev/null || missing+=(npm)
# The test-only npm packages (scripts/node-tools.sh), once the Debian packages are there.
node_tools() { bash "$(dirname "${BASH_SOURCE[0]}")/node-tools.sh" install; }
if [ ${#missing[@]} -eq 0 ]; then node_tools; exit 0; fi
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
node_tools
