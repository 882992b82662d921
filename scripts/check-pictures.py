#!/usr/bin/env python3
"""Checks that pictures decode whole: every PNG and JPEG file named (or found in a named folder).

    python3 scripts/check-pictures.py FILE_OR_FOLDER...

A PNG is decoded with the standard library: the signature, every chunk's CRC, the header, the
zlib stream of the image data, its length for the header's size, and each row's filter type. A
JPEG is decoded by libjpeg-turbo's djpeg (Debian's libjpeg-turbo-progs), which must finish without
an error or a warning (a truncated or corrupt stream warns) and give as many pixels as the frame
header says. Prints one line per picture; exits 1 when one does not decode, 2 when there is none.
"""
import os
import struct
import subprocess
import sys
import zlib

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
# Samples per pixel for each PNG colour type.
PNG_CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}


class Undecodable(Exception):
    pass


def check_png(data):
    if not data.startswith(PNG_SIGNATURE):
        raise Undecodable("no PNG signature")
    at, header, compressed, ended = len(PNG_SIGNATURE), None, [], False
    while at < len(data):
        if at + 12 > len(data):
            raise Undecodable("a chunk is cut short")
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if len(body) != length or at + 12 + length > len(data):
            raise Undecodable(f"chunk {kind!r} is cut short")
        (crc,) = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        if zlib.crc32(kind + body) != crc:
            raise Undecodable(f"chunk {kind!r} has a wrong CRC")
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            compressed.append(body)
        elif kind == b"IEND":
            ended = True
            break
        at += 12 + length
    if header is None or not ended:
        raise Undecodable("no header or no end")
    width, height, depth, colour, _, _, interlace = header
    if width == 0 or height == 0 or colour not in PNG_CHANNELS or interlace != 0:
        raise Undecodable(f"unexpected header {header}")
    try:
        pixels = zlib.decompress(b"".join(compressed))
    except zlib.error as e:
        raise Undecodable(f"image data: {e}")
    row = 1 + (width * PNG_CHANNELS[colour] * depth + 7) // 8
    if len(pixels) != row * height:
        raise Undecodable(f"{len(pixels)} bytes of image data for {width} x {height}")
    if any(pixels[y * row] > 4 for y in range(height)):
        raise Undecodable("a row has an unknown filter type")
    return width, height


def jpeg_frame_size(data):
    """Width and height from the first start-of-frame marker."""
    at = 2
    while at + 4 <= len(data):
        if data[at] != 0xFF:
            raise Undecodable("markers out of step")
        marker = data[at + 1]
        (length,) = struct.unpack(">H", data[at + 2:at + 4])
        if marker in (0xC0, 0xC1, 0xC2) and at + 9 <= len(data):
            height, width = struct.unpack(">HH", data[at + 5:at + 9])
            return width, height
        at += 2 + length
    raise Undecodable("no frame header")


def check_jpeg(path, data):
    if not data.startswith(b"\xff\xd8"):
        raise Undecodable("no JPEG start marker")
    width, height = jpeg_frame_size(data)
    done = subprocess.run(["djpeg", "-pnm", path], capture_output=True)
    if done.returncode != 0 or done.stderr:
        raise Undecodable(f"djpeg: status {done.returncode}: {done.stderr.decode(errors='replace').strip()}")
    # The PNM header, then exactly the pixels the frame header promised.
    magic, size, top, pixels = done.stdout.split(b"\n", 3)
    channels = 3 if magic == b"P6" else 1
    if [int(v) for v in size.split()] != [width, height] or top != b"255" or len(pixels) != width * height * channels:
        raise Undecodable("djpeg gave another size than the frame header")
    return width, height


def pictures(arguments):
    for argument in arguments:
        if os.path.isdir(argument):
            for name in sorted(os.listdir(argument)):
                if name.lower().endswith((".png", ".jpg", ".jpeg")):
                    yield os.path.join(argument, name)
        else:
            yield argument


def main():
    failed = checked = 0
    for path in pictures(sys.argv[1:]):
        checked += 1
        try:
            with open(path, "rb") as f:
                data = f.read()
            kind = "PNG" if path.lower().endswith(".png") else "JPEG"
            width, height = check_png(data) if kind == "PNG" else check_jpeg(path, data)
            print(f"{path}: {kind} {width} x {height}, decodes")
        except (OSError, Undecodable, ValueError) as e:
            failed += 1
            print(f"{path}: does not decode: {e}")
    if checked == 0:
        print("check-pictures: no pictures")
        return 2
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
