#!/bin/sh
# Makes the PNG covers of the twin-file tests from a photograph in the
# repository: small crops written by ImageMagick (libpng inside) and by
# Pillow (its own zlib encoder). Needs ImageMagick 6 and python3-pil.
# Run from this folder; the files are committed, the tests never run this.
set -eu
photo=../photos/baboon.png
crop="-crop 150x120+200+150 +repage"
# ImageMagick keeps the photo's colour chunks and adds bKGD, tIME and text;
# its default quality 75 means zlib level 7 and adaptive filters.
convert "$photo" $crop -set comment "twin cover" -background "#336699" im-rgb.png
convert "$photo" $crop -colorspace Gray -set comment "grey cover" im-grey.png
convert "$photo" $crop -strip -alpha set -channel A -fx "0.5+0.5*i/w" +channel im-rgba.png
# 16-bit samples that use their low bytes, as a scan's do: a halved crop.
big="-crop 300x240+200+150 +repage -depth 16 -resize 50%"
convert "$photo" $big -strip im-rgb16.png
convert "$photo" $big -strip -colorspace Gray im-grey16.png
convert "$photo" $crop -strip -colors 16 PNG8:im-palette.png
/usr/bin/python3 - "$photo" <<'PY'
import sys
from PIL import Image
im = Image.open(sys.argv[1]).convert("RGB").crop((200, 150, 350, 270))
im.save("pil-rgb.png")
PY
