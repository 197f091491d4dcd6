#!/usr/bin/env python3
"""Wraps a 256 by 256 RGBA PNG as a one-image Windows icon (PNG-compressed, 32-bit)."""
import struct
import sys


def main(source, target):
    data = open(source, "rb").read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        sys.exit(f"{source} is not a PNG file")
    width, height = struct.unpack(">II", data[16:24])
    bit_depth, colour_type = data[24], data[25]
    if (width, height) != (256, 256) or bit_depth != 8 or colour_type != 6:
        sys.exit(f"{source} must be a 256x256 8-bit RGBA PNG")
    header = struct.pack("<HHH", 0, 1, 1)  # reserved, type icon, one image
    # Width and height 0 mean 256; one plane, 32 bits per pixel; the image follows the entry.
    entry = struct.pack("<BBBBHHII", 0, 0, 0, 0, 1, 32, len(data), 6 + 16)
    open(target, "wb").write(header + entry + data)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
