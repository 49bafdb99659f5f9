#!/usr/bin/env bash
# Remakes the twin-file corpus: covers as several encoders write them, from
# crops of two photographs in ../photos. A one-off generator: the files are
# committed, and neither the tests nor CI run this. Needs cjpeg
# (libjpeg-turbo-progs), ImageMagick, a C compiler with libpng, and Python 3
# with Pillow (python3-pil). With QUILLMERE_CLI set to a built quillmere-cli it
# also prints each cover's stealth capacity.
set -euo pipefail
cd "$(dirname "$0")"
photos=../photos
im=/usr/bin/convert # the real ImageMagick, not a wrapper of the same name
python=/usr/bin/python3 # Debian's, beside its python3-pil
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The crops: coffee for the JPEG covers, chelsea for PNG and BMP.
"$im" "$photos/coffee.png" -crop 384x288+0+48 +repage -resize '320x240!' -strip "$work/coffee-320.ppm"
"$im" "$photos/chelsea.png" -crop 300x225+0+40 +repage -resize '160x120!' -strip "$work/chelsea-160.ppm"
"$im" "$photos/chelsea.png" -crop 300x225+0+40 +repage -resize '256x192!' -colorspace Gray -strip \
    "$work/chelsea-256-grey.pgm"
"$im" "$photos/chelsea.png" -crop 300x225+0+40 +repage -resize '192x144!' -colorspace Gray -strip \
    "$work/chelsea-192-grey.pgm"

# libjpeg-turbo's cjpeg at quality 85: standard tables, progressive (its
# tables optimised per scan), restart markers every MCU row, optimised tables.
cjpeg -quality 85 "$work/coffee-320.ppm" >cjpeg-baseline.jpg
cjpeg -quality 85 -progressive "$work/coffee-320.ppm" >cjpeg-progressive.jpg
cjpeg -quality 85 -restart 1 "$work/coffee-320.ppm" >cjpeg-restart.jpg
cjpeg -quality 85 -optimize "$work/coffee-320.ppm" >cjpeg-optimize.jpg

# ImageMagick's PNGs: gAMA, cHRM, bKGD, tIME and tEXt chunks of its own, a
# comment, level-9 zlib in 32 KiB IDAT chunks; 16-bit RGB; a 64-colour palette.
"$im" "$work/chelsea-160.ppm" -set comment 'Twin corpus: an ImageMagick PNG' imagemagick.png
"$im" "$photos/chelsea.png" -crop 300x225+0+40 +repage -resize '112x84!' -depth 16 -strip PNG48:rgb16.png
"$im" "$work/chelsea-160.ppm" +dither -colors 64 PNG8:palette.png
# ImageMagick's BMP: 24-bit with the 124-byte (V5) header.
"$im" "$work/chelsea-160.ppm" -strip BMP:v5.bmp

# libpng with nothing set but the header.
cc -O2 -o "$work/png-defaults" png-defaults.c -lpng
"$work/png-defaults" "$work/chelsea-256-grey.pgm" grey.png

"$python" make-twins.py "$work"

"$python" - <<'PY'
import os, struct, sys
total = 0
for name in sorted(os.listdir('.')):
    if not name.endswith(('.jpg', '.png', '.bmp')):
        continue
    data = open(name, 'rb').read()
    total += len(data)
    note = ''
    if name.endswith('.png'):
        pos, idat = 8, []
        while pos < len(data):
            length, kind = struct.unpack('>I4s', data[pos:pos + 8])
            if kind == b'IDAT':
                idat.append(length)
            pos += 12 + length
        note = 'IDAT ' + ' '.join(map(str, idat))
    elif name.endswith('.bmp'):
        note = 'header %d' % struct.unpack('<I', data[14:18])
        assert note == 'header 124', note
    print(f'{name:24} {len(data):6} {note}')
    assert len(data) < 60 * 1024, name
print('total', total)
assert total < 1024 * 1024
PY

if [[ -n "${QUILLMERE_CLI:-}" ]]; then
    for f in *.jpg *.png *.bmp; do
        echo "$f $("$QUILLMERE_CLI" info "$f" --json | grep -o '"stealth_capacity":[0-9]*')"
    done
fi
