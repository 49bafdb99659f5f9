#!/usr/bin/env bash
# Remakes the JPEG test corpus from the photographs in ../photos: small crops
# at several qualities, samplings and codings (ImageMagick's convert), then
# the crafted and broken files (make-broken.py). jpegtran (libjpeg-turbo-progs)
# adds restart markers and arithmetic coding. Run from anywhere; the files are
# committed, so the tests never run this.
set -euo pipefail
cd "$(dirname "$0")"
photos=../photos
im=/usr/bin/convert # the real ImageMagick, not a wrapper of the same name

crop() { # photo geometry
    "$im" "$photos/$1.png" -crop "$2" +repage -strip "${@:3}"
}

crop baboon 96x80+200+200 -quality 75 -sampling-factor 2x2 q75-420.jpg
crop portrait 61x45+220+150 -quality 95 -sampling-factor 1x1 q95-444-odd.jpg
crop coffee 80x64+100+120 -quality 50 -sampling-factor 2x1 q50-422.jpg
crop fruits 64x72+90+60 -quality 90 -sampling-factor 1x2 q90-440.jpg
crop building 100x40+150+200 -quality 85 -sampling-factor 4x1 q85-411.jpg
crop astronaut 90x70+180+90 -quality 80 -sampling-factor 2x2 -interlace Plane progressive-420.jpg
crop chelsea 72x72+110+80 -quality 92 -sampling-factor 1x1 -interlace Plane progressive-444.jpg
crop leuven 77x53+160+210 -colorspace Gray -quality 85 gray.jpg
crop graffiti 64x64+300+40 -colorspace Gray -quality 70 -interlace Plane progressive-gray.jpg
crop bus 96x64+80+150 -quality 88 -sampling-factor 2x2 restart-source.jpg
jpegtran -copy none -restart 2B restart-source.jpg >restart.jpg
rm restart-source.jpg
crop orange 48x48+230+230 -quality 80 -colorspace CMYK cmyk.jpg
crop baboon 256x192+120+140 -quality 85 -sampling-factor 2x2 stealth-420.jpg
crop rocket 16x16+180+200 -colorspace Gray -quality 80 -interlace Plane tiny-progressive-gray.jpg
python3 make-broken.py
jpegtran -copy none -arithmetic q75-420.jpg >arithmetic.jpg
# Covers straight from cjpeg (libjpeg-turbo), as a save must give them back:
# standard tables, optimised tables, progressive, restart markers.
"$im" "$photos/motorcycle.png" -crop 72x56+150+120 +repage -strip ppm:cjpeg-source.ppm
"$im" "$photos/aloe.png" -crop 64x48+100+100 +repage -colorspace Gray -strip pgm:cjpeg-gray.pgm
cjpeg -quality 85 -outfile cjpeg-baseline.jpg cjpeg-source.ppm
cjpeg -quality 85 -optimize -outfile cjpeg-optimised.jpg cjpeg-source.ppm
cjpeg -quality 85 -progressive -outfile cjpeg-progressive.jpg cjpeg-source.ppm
cjpeg -quality 85 -restart 1 -outfile cjpeg-restart.jpg cjpeg-source.ppm
cjpeg -quality 85 -progressive -restart 2B -outfile cjpeg-progressive-restart.jpg cjpeg-source.ppm
cjpeg -quality 85 -progressive -restart 1 -outfile cjpeg-progressive-rows.jpg cjpeg-source.ppm
cjpeg -quality 80 -grayscale -outfile cjpeg-gray.jpg cjpeg-gray.pgm
rm cjpeg-source.ppm cjpeg-gray.pgm
