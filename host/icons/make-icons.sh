#!/bin/sh
# Makes every Velltax icon from the one vector source, velltax.svg.
# Run by hand after changing the drawing; the outputs are committed so a
# build needs none of these tools.
# Debian packages: librsvg2-bin (rsvg-convert), imagemagick (convert),
# icnsutils (png2icns), icoutils (icotool).
set -eu
cd "$(dirname "$0")"

# Some machines shadow ImageMagick's convert with another program of that name.
CONVERT=${CONVERT:-/usr/bin/convert}
[ -x "$CONVERT" ] || CONVERT=convert

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

png() { rsvg-convert --width "$1" --height "$1" --output "$2" velltax.svg; }

png 32 32x32.png
png 128 128x128.png
png 256 128x128@2x.png
png 1024 icon.png

# Windows icon: the usual sizes in one file.
for s in 16 24 32 48 64 256; do png "$s" "$tmp/ico-$s.png"; done
icotool --create --output icon.ico \
  "$tmp/ico-16.png" "$tmp/ico-24.png" "$tmp/ico-32.png" \
  "$tmp/ico-48.png" "$tmp/ico-64.png" --raw="$tmp/ico-256.png"

# macOS icon: png2icns takes the sizes it has a slot for.
for s in 16 32 128 256 512; do png "$s" "$tmp/icns-$s.png"; done
png2icns icon.icns "$tmp/icns-16.png" "$tmp/icns-32.png" \
  "$tmp/icns-128.png" "$tmp/icns-256.png" "$tmp/icns-512.png" >/dev/null

# The default window icon compiled into the program: 32 x 32 raw RGBA,
# 8 bits a channel, not premultiplied (ImageMagick's rgba: writes straight alpha).
"$CONVERT" 32x32.png -depth 8 rgba:window-icon-32x32.rgba
size=$(wc -c < window-icon-32x32.rgba)
if [ "$size" -ne 4096 ]; then
  echo "window-icon-32x32.rgba has $size bytes, expected 4096" >&2
  exit 1
fi
