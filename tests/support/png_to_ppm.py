#!/usr/bin/env python3
"""Converts an 8-bit RGB or RGBA PNG (what a browser's screenshot is), or a
palette PNG of 1, 2, 4 or 8 bits (what ansilove writes), into a binary PPM,
which a test reads without an image library.

usage: png_to_ppm.py IN.png OUT.ppm
"""
import struct
import sys
import zlib


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def decode(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos, idat = 8, b""
    width = height = depth = colour_type = interlace = None
    palette = b""
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            width, height, depth, colour_type, _, _, interlace = struct.unpack(
                ">IIBBBBB", body)
        elif kind == b"PLTE":
            palette = body
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    if colour_type == 3 and depth in (1, 2, 4, 8) and interlace == 0:
        bits, channels = depth, 1
    elif colour_type in (2, 6) and depth == 8 and interlace == 0:
        channels = {2: 3, 6: 4}[colour_type]
        bits = 8 * channels
    else:
        raise ValueError("unsupported PNG: depth %s, colour type %s, interlace %s"
                         % (depth, colour_type, interlace))
    raw = zlib.decompress(idat)
    stride = (width * bits + 7) // 8
    # Filters look back one whole pixel, or one byte for pixels smaller.
    step = max(1, bits // 8)
    rows, previous, pos = [], bytearray(stride), 0
    for _ in range(height):
        kind, line = raw[pos], bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        for i in range(stride):
            left = line[i - step] if i >= step else 0
            up = previous[i]
            corner = previous[i - step] if i >= step else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (left + up) // 2) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + paeth(left, up, corner)) & 0xFF
        rows.append(line)
        previous = line
    rgb = bytearray()
    for line in rows:
        if colour_type == 3:
            per_byte = 8 // bits
            for x in range(width):
                byte = line[x // per_byte]
                shift = 8 - bits * (x % per_byte + 1)
                index = (byte >> shift) & ((1 << bits) - 1)
                rgb += palette[3 * index:3 * index + 3]
        elif channels == 3:
            rgb += line
        else:
            for i in range(0, stride, 4):
                rgb += line[i:i + 3]
    return width, height, bytes(rgb)


def main():
    with open(sys.argv[1], "rb") as png:
        width, height, rgb = decode(png.read())
    with open(sys.argv[2], "wb") as ppm:
        ppm.write(b"P6\n%d %d\n255\n" % (width, height) + rgb)


if __name__ == "__main__":
    main()
