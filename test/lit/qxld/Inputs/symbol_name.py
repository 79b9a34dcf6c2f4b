"""Damages an object as a flipped bit would: the named symbols lose their names (their name offset becomes 0).

    symbol_name.py OBJECT SYMBOL...
"""

import struct
import sys

HEADER_SIZE = 64
SYMBOL_SIZE = 24
SHT_SYMTAB = 2

path, *names = sys.argv[1:]
data = bytearray(open(path, "rb").read())
table, = struct.unpack_from("<Q", data, 0x28)
count, = struct.unpack_from("<H", data, 0x3c)
for index in range(count):
    header = table + index * HEADER_SIZE
    if struct.unpack_from("<I", data, header + 4)[0] != SHT_SYMTAB:
        continue
    offset, size, link = struct.unpack_from("<QQI", data, header + 24)
    strings, = struct.unpack_from("<Q", data, table + link * HEADER_SIZE + 24)
    for symbol in range(offset, offset + size, SYMBOL_SIZE):
        start = strings + struct.unpack_from("<I", data, symbol)[0]
        if data[start:data.index(b"\0", start)].decode() in names:
            struct.pack_into("<I", data, symbol, 0)
open(path, "wb").write(data)
