#!/usr/bin/env python3
"""Writes the checksum field of PE files, as Windows' CheckSumMappedFile
computes it: the file summed as little-endian 16-bit words with the field
itself taken as zero, carries folded back into the low 16 bits, plus the
file's length. Some linkers leave the field zero; a file that already holds
the right value is left untouched.

Usage: pe-checksum.py FILE...
"""
import struct
import sys


def checksum(data, field):
    words = bytearray(data)
    words[field:field + 4] = bytes(4)
    if len(words) % 2:
        words.append(0)
    total = sum(struct.unpack("<%dH" % (len(words) // 2), words))
    while total >> 16:
        total = (total & 0xFFFF) + (total >> 16)
    return (total + len(data)) & 0xFFFFFFFF


def main(paths):
    for path in paths:
        with open(path, "r+b") as f:
            data = f.read()
            if data[:2] != b"MZ" or len(data) < 0x40:
                sys.exit(f"{path}: not an MZ executable")
            pe = struct.unpack_from("<I", data, 0x3C)[0]
            # The optional header follows the signature and the 20-byte file
            # header; CheckSum is at the same offset in PE32 and PE32+.
            field = pe + 4 + 20 + 64
            if data[pe:pe + 4] != b"PE\0\0" or len(data) < field + 4:
                sys.exit(f"{path}: no PE header")
            value = checksum(data, field)
            if struct.unpack_from("<I", data, field)[0] != value:
                f.seek(field)
                f.write(struct.pack("<I", value))


if __name__ == "__main__":
    main(sys.argv[1:])
