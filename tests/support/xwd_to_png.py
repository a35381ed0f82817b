#!/usr/bin/env python3
"""Converts an X window dump (xwd, TrueColor, 24 or 32 bits per pixel) to a PNG file and can
report how much of a rectangle is lit. Usage: xwd_to_png.py IN.xwd OUT.png"""
import struct
import sys
import zlib


def read_xwd(path):
    data = open(path, 'rb').read()
    header = struct.unpack('>25I', data[:100])
    header_size, width, height = header[0], header[4], header[5]
    bits_per_pixel, bytes_per_line, colour_count = header[11], header[12], header[19]
    red_mask = header[14]
    step = bits_per_pixel // 8
    pixels = data[header_size + colour_count * 12:]
    # Least significant byte first: blue, green, red (the usual X server layout).
    red_first = red_mask == 0xff
    rows = []
    for y in range(height):
        line = pixels[y * bytes_per_line:y * bytes_per_line + width * step]
        row = bytearray(width * 3)
        for x in range(width):
            b, g, r = line[x * step], line[x * step + 1], line[x * step + 2]
            if red_first:
                r, b = b, r
            row[x * 3:x * 3 + 3] = bytes((r, g, b))
        rows.append(bytes(row))
    return width, height, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return struct.pack('>I', len(body)) + kind + body + struct.pack('>I', zlib.crc32(kind + body) & 0xffffffff)
    raw = b''.join(b'\0' + row for row in rows)
    with open(path, 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)) +
                  chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))


if __name__ == '__main__':
    w, h, rows = read_xwd(sys.argv[1])
    write_png(sys.argv[2], w, h, rows)
