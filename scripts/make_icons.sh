#!/usr/bin/env bash
# Renders packaging/orvex.svg into the PNG sizes of the desktop's icon theme, packaging/icons/
# orvex-<size>.png. The PNGs are kept in the repository, so a build needs no SVG renderer; run
# this again after a change to the SVG. Needs rsvg-convert (Debian package librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v rsvg-convert >/dev/null || {
    echo "make_icons.sh needs rsvg-convert: apt-get install librsvg2-bin" >&2
    exit 1
}
mkdir -p packaging/icons
for size in 16 22 24 32 48 64 128 256; do
    rsvg-convert --width "$size" --height "$size" --format png \
        --output "packaging/icons/orvex-$size.png" packaging/orvex.svg
done
