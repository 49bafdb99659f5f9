#!/usr/bin/env python3
"""The covers of the twin-file corpus that Pillow writes or that are put
together byte by byte: a JPEG with a full Exif block (Exif, GPS and thumbnail
IFDs), an ICC profile, XMP and a comment; a phone-style JPEG with an MPF index
and a second picture after the first one's end; Pillow's PNGs. Called by
make-twins.sh with the folder of its prepared crops."""
import io
import struct
import sys

from PIL import Image, ImageCms
from PIL.PngImagePlugin import PngInfo

BYTE, ASCII, SHORT, LONG, RATIONAL, UNDEFINED = 1, 2, 3, 4, 5, 7


def encode(endian, typ, value):
    """(bytes, count) of one field's value."""
    if typ in (ASCII, UNDEFINED, BYTE):
        raw = value + b'\0' if typ == ASCII else value
        return raw, len(raw)
    if typ == SHORT:
        return struct.pack(endian + 'H' * len(value), *value), len(value)
    if typ == LONG:
        return struct.pack(endian + 'I' * len(value), *value), len(value)
    if typ == RATIONAL:
        flat = [x for pair in value for x in pair]
        return struct.pack(endian + 'I' * len(flat), *flat), len(value)
    raise ValueError(typ)


def ifd(endian, entries, offset, next_ifd=0):
    """One IFD at `offset` in its TIFF block, the values that do not fit in
    their entries right behind it."""
    entries = sorted(entries, key=lambda e: e[0])
    data_at = offset + 2 + 12 * len(entries) + 4
    head = struct.pack(endian + 'H', len(entries))
    extra = b''
    for tag, typ, value in entries:
        raw, count = encode(endian, typ, value)
        if len(raw) <= 4:
            field = raw.ljust(4, b'\0')
        else:
            field = struct.pack(endian + 'I', data_at + len(extra))
            extra += raw + (b'\0' if len(raw) % 2 else b'')
        head += struct.pack(endian + 'HHI', tag, typ, count) + field
    return head + struct.pack(endian + 'I', next_ifd) + extra


def tiff(endian, ifd0, exif_ifd, gps_ifd, ifd1=None, thumbnail=b''):
    """A TIFF block: IFD0 pointing at the Exif and GPS IFDs, then IFD1 and its
    thumbnail when given. Sizes do not depend on offsets, so one dry run
    lays the block out."""
    order = b'II' if endian == '<' else b'MM'

    def build(exif_at, gps_at, ifd1_at, thumb_at):
        zero = ifd0 + [(0x8769, LONG, [exif_at]), (0x8825, LONG, [gps_at])]
        blocks = [ifd(endian, zero, 8, ifd1_at)]
        blocks.append(ifd(endian, exif_ifd, exif_at))
        blocks.append(ifd(endian, gps_ifd, gps_at))
        if ifd1 is not None:
            one = ifd1 + [(0x0201, LONG, [thumb_at]), (0x0202, LONG, [len(thumbnail)])]
            blocks.append(ifd(endian, one, ifd1_at))
        return blocks

    sizes = [len(b) for b in build(0, 0, 0, 0)]
    exif_at = 8 + sizes[0]
    gps_at = exif_at + sizes[1]
    ifd1_at = gps_at + sizes[2] if ifd1 is not None else 0
    thumb_at = ifd1_at + sizes[3] if ifd1 is not None else 0
    blocks = build(exif_at, gps_at, ifd1_at, thumb_at)
    return order + struct.pack(endian + 'HI', 42, 8) + b''.join(blocks) + thumbnail


def segment(marker, payload):
    return struct.pack('>BBH', 0xFF, marker, len(payload) + 2) + payload


def split_markers(jpeg):
    """(marker, whole segment) up to the first SOS, then the rest as one."""
    assert jpeg[:2] == b'\xff\xd8'
    out = []
    pos = 2
    while True:
        marker = jpeg[pos + 1]
        if marker == 0xDA:
            out.append((marker, jpeg[pos:]))
            return out
        length = struct.unpack('>H', jpeg[pos + 2:pos + 4])[0]
        out.append((marker, jpeg[pos:pos + 2 + length]))
        pos += 2 + length


def jpeg_bytes(image, **options):
    buffer = io.BytesIO()
    image.save(buffer, 'JPEG', **options)
    return buffer.getvalue()


def gps(lat, lon):
    def dms(value):
        degrees = int(value)
        minutes = int((value - degrees) * 60)
        centi = round(((value - degrees) * 60 - minutes) * 6000)
        return [(degrees, 1), (minutes, 1), (centi, 100)]

    return [
        (0x0000, BYTE, bytes([2, 3, 0, 0])),
        (0x0001, ASCII, b'N'),
        (0x0002, RATIONAL, dms(lat)),
        (0x0003, ASCII, b'E'),
        (0x0004, RATIONAL, dms(lon)),
        (0x0005, BYTE, b'\0'),
        (0x0006, RATIONAL, [(4310, 100)]),
    ]


XMP = (b'<?xpacket begin="\xef\xbb\xbf" id="W5M0MpCehiHzreSzNTczkc9d"?>\n'
       b'<x:xmpmeta xmlns:x="adobe:ns:meta/"><rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">'
       b'<rdf:Description rdf:about="" xmlns:xmp="http://ns.adobe.com/xap/1.0/" '
       b'xmlns:dc="http://purl.org/dc/elements/1.1/" xmp:CreatorTool="Twin corpus 1.0" '
       b'xmp:CreateDate="2024-05-04T10:20:30"><dc:creator><rdf:Seq><rdf:li>Corpus Maker</rdf:li>'
       b'</rdf:Seq></dc:creator></rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end="w"?>')


def pillow_exif_jpeg(photo):
    """Exif (IFD0, Exif IFD, GPS IFD, IFD1 with a thumbnail), ICC, XMP and a
    comment around Pillow's own coding at quality 90."""
    thumbnail = jpeg_bytes(photo.resize((80, 60)), quality=70)
    exif = tiff('<', [
        (0x010F, ASCII, b'Corpus Optics'),
        (0x0110, ASCII, b'CO-200'),
        (0x0112, SHORT, [1]),
        (0x011A, RATIONAL, [(72, 1)]),
        (0x011B, RATIONAL, [(72, 1)]),
        (0x0128, SHORT, [2]),
        (0x0131, ASCII, b'Corpus Firmware 1.02'),
        (0x0132, ASCII, b'2024:05:04 10:20:30'),
    ], [
        (0x829A, RATIONAL, [(1, 125)]),
        (0x829D, RATIONAL, [(28, 10)]),
        (0x8827, SHORT, [200]),
        (0x9000, UNDEFINED, b'0232'),
        (0x9003, ASCII, b'2024:05:04 10:20:30'),
        (0x9004, ASCII, b'2024:05:04 10:20:30'),
        (0x920A, RATIONAL, [(50, 1)]),
        (0xA001, SHORT, [1]),
        (0xA002, LONG, [photo.width]),
        (0xA003, LONG, [photo.height]),
    ], gps(48.8583, 2.2945), [
        (0x0103, SHORT, [6]),
        (0x011A, RATIONAL, [(72, 1)]),
        (0x011B, RATIONAL, [(72, 1)]),
        (0x0128, SHORT, [2]),
    ], thumbnail)
    icc = ImageCms.ImageCmsProfile(ImageCms.createProfile('sRGB')).tobytes()
    coded = jpeg_bytes(photo, quality=90, exif=b'Exif\0\0' + exif, icc_profile=icc,
                       comment=b'Twin corpus: a comment segment')
    parts = split_markers(coded)
    # XMP goes right behind the Exif block, where cameras and editors put it.
    at = next(i for i, (m, _) in enumerate(parts) if m == 0xE1) + 1
    parts.insert(at, (0xE1, segment(0xE1, b'http://ns.adobe.com/xap/1.0/\0' + XMP)))
    return b'\xff\xd8' + b''.join(s for _, s in parts)


def mp_index(primary_size, second_size, second_offset):
    """The APP2 MPF segment: an MP index IFD (version, count, two entries)
    in a big-endian TIFF block. Offsets count from that block's start."""
    entries = struct.pack('>IIIHH', 0x20030000, primary_size, 0, 0, 0)  # representative baseline primary
    entries += struct.pack('>IIIHH', 0x00010001, second_size, second_offset, 0, 0)  # large thumbnail
    body = ifd('>', [
        (0xB000, UNDEFINED, b'0100'),
        (0xB001, LONG, [2]),
        (0xB002, UNDEFINED, entries),
    ], 8)
    return segment(0xE2, b'MPF\0' + b'MM' + struct.pack('>HI', 42, 8) + body)


def phone_jpeg(photo):
    """A phone's layout: Exif first (no JFIF), the MPF index, libjpeg's
    standard tables, and a second, smaller picture after the first's EOI."""
    exif = tiff('>', [
        (0x010F, ASCII, b'Corpusphone'),
        (0x0110, ASCII, b'Corpusphone 7'),
        (0x0112, SHORT, [1]),
        (0x0131, ASCII, b'7.1.2'),
        (0x0132, ASCII, b'2024:06:01 18:05:09'),
    ], [
        (0x9003, ASCII, b'2024:06:01 18:05:09'),
        (0xA002, LONG, [photo.width]),
        (0xA003, LONG, [photo.height]),
    ], gps(35.6586, 139.7454))
    second = jpeg_bytes(photo.resize((160, 120)), quality=80)
    # Pillow's coding without its JFIF segment.
    rest = [s for m, s in split_markers(jpeg_bytes(photo, quality=92)) if m != 0xE0]
    app1 = segment(0xE1, b'Exif\0\0' + exif)
    mpf_tiff_at = 2 + len(app1) + 4 + 4  # SOI, Exif, APP2 marker and length, "MPF\0"
    placeholder = mp_index(0, 0, 0)
    primary_size = 2 + len(app1) + len(placeholder) + sum(len(s) for s in rest)
    mpf = mp_index(primary_size, len(second), primary_size - mpf_tiff_at)
    assert len(mpf) == len(placeholder)
    return b'\xff\xd8' + app1 + mpf + b''.join(rest) + second


def main(crops):
    photo = Image.open(f'{crops}/coffee-320.ppm').convert('RGB')
    with open('pillow-exif.jpg', 'wb') as f:
        f.write(pillow_exif_jpeg(photo))
    with open('phone-mpf.jpg', 'wb') as f:
        f.write(phone_jpeg(photo))

    cat = Image.open(f'{crops}/chelsea-160.ppm').convert('RGB')
    info = PngInfo()
    info.add_text('Description', 'Twin corpus: a Pillow PNG')
    info.add_text('Software', 'Pillow')
    cat.save('pillow.png', pnginfo=info)

    grey = Image.open(f'{crops}/chelsea-192-grey.pgm').convert('L')
    alpha = Image.linear_gradient('L').resize(grey.size)
    Image.merge('LA', (grey, alpha)).save('grey-alpha.png')


if __name__ == '__main__':
    main(sys.argv[1])
