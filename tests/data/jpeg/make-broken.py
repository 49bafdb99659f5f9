#!/usr/bin/env python3
"""Crafted JPEG files from the corpus made by make.sh: metadata to keep or
drop, headers the reader refuses, and files that cannot be read whole."""
import struct


def read(name):
    with open(name, 'rb') as f:
        return f.read()


def write(name, data):
    with open(name, 'wb') as f:
        f.write(data)


def segments(data):
    """(offset, marker, end) of each marker segment up to the first SOS,
    then the SOS segments with their entropy data, then EOI."""
    out = []
    pos = 2
    while pos < len(data):
        assert data[pos] == 0xFF, pos
        marker = data[pos + 1]
        if marker == 0xD9:
            out.append((pos, marker, pos + 2))
            break
        length = struct.unpack('>H', data[pos + 2:pos + 4])[0]
        end = pos + 2 + length
        if marker == 0xDA:  # entropy data runs to the next marker but RSTn
            while not (data[end] == 0xFF and data[end + 1] not in (0x00, *range(0xD0, 0xD8))):
                end += 1
        out.append((pos, marker, end))
        pos = end
    return out


def sof_offset(data):
    return next(o for o, m, _ in segments(data) if m in (0xC0, 0xC1, 0xC2))


def marker(code, payload):
    return bytes([0xFF, code]) + struct.pack('>H', len(payload) + 2) + payload


def exif_block():
    """Little-endian Exif: IFD0 with Make, Orientation 6 and a GPS IFD."""
    entries = []
    make_offset = 8 + 2 + 3 * 12 + 4
    gps_offset = make_offset + 6
    entries.append(struct.pack('<HHII', 0x010F, 2, 5, make_offset))  # Make, at make_offset
    entries.append(struct.pack('<HHIHH', 0x0112, 3, 1, 6, 0))  # Orientation: rotate 90
    entries.append(struct.pack('<HHII', 0x8825, 4, 1, gps_offset))  # GPS IFD
    ifd0 = struct.pack('<H', 3) + b''.join(entries) + struct.pack('<I', 0)
    gps = struct.pack('<H', 1) + struct.pack('<HHI4s', 1, 2, 2, b'N\0\0\0') + struct.pack('<I', 0)
    tiff = b'II*\0' + struct.pack('<I', 8) + ifd0 + b'Acme\0\0' + gps
    return b'Exif\0\0' + tiff


base = read('q95-444-odd.jpg')
app0_end = next(e for o, m, e in segments(base) if m == 0xE0)
icc = b'ICC_PROFILE\0\x01\x01' + bytes(range(256)) * 2
write('metadata.jpg', base[:app0_end] + marker(0xE1, exif_block()) + marker(0xE2, icc) +
      marker(0xFE, b'taken at home') + base[app0_end:])

q75 = read('q75-420.jpg')
write('truncated.jpg', q75[:len(q75) * 3 // 5])

scan = next((o, e) for o, m, e in segments(q75) if m == 0xDA)
data_start = scan[0] + 2 + struct.unpack('>H', q75[scan[0] + 2:scan[0] + 4])[0]
middle = (data_start + scan[1]) // 2
write('bad-huffman.jpg', q75[:middle] + b'\xFF\x00' * 12 + q75[middle + 24:])


def patched(data, offset, value):
    return data[:offset] + value + data[offset + len(value):]


sof = sof_offset(q75)
write('huge-declared.jpg', patched(q75, sof + 5, struct.pack('>HH', 16000, 16000)))
write('too-large.jpg', patched(q75, sof + 5, struct.pack('>HH', 65000, 65000)))
write('twelve-bit.jpg', patched(q75, sof + 4, b'\x0C'))
write('lossless.jpg', patched(q75, sof, b'\xFF\xC3'))
q95_sof = sof_offset(base)
# Components start at SOF + 10: id, sampling, table. Cb at twice the luma's resolution.
write('chroma-sampling.jpg', patched(base, q95_sof + 10 + 3 + 1, b'\x22'))

# A progressive file whose first scan (DC, made exact by Al = 0) comes 2000 times.
tiny = read('tiny-progressive-gray.jpg')
parts = segments(tiny)
first_sos = next(i for i, (o, m, e) in enumerate(parts) if m == 0xDA)
o, m, e = parts[first_sos]
header_length = struct.unpack('>H', tiny[o + 2:o + 4])[0]
dc_scan = bytearray(tiny[o:e])
dc_scan[2 + header_length - 1] = 0x00  # Ah = 0, Al = 0
write('many-scans.jpg', tiny[:o] + bytes(dc_scan) * 2000 + b'\xFF\xD9')

# A progressive file with one scan more at the end: Cb's first frequency sent
# again at a point transform of 13, all of it one run of empty blocks (81 of
# them: class 6 and 17). Decoders take it and leave the coefficients as they
# were; the encoder takes no such scan, so a save cannot keep the file's scans.
p444 = read('progressive-444.jpg')
eoi = p444.rindex(b'\xFF\xD9')
dht = marker(0xC4, bytes([0x10, 1] + [0] * 15 + [0x60]))  # AC table 0: the code '0' for EOB6
sos = marker(0xDA, bytes([1, 2, 0x00, 1, 1, 0x0D]))
write('scans-not-kept.jpg', p444[:eoi] + dht + sos + bytes([0b00100011]) + p444[eoi:])
