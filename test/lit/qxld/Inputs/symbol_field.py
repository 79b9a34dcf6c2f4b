"""Damages an object as a flipped bit would: one field of the named symbol's entry takes a new value.

    symbol_field.py OBJECT SYMBOL FIELD VALUE

FIELD is name (the offset of its name), type (the low half of its information byte) or value.
"""

import struct
import sys

HEADER_SIZE = 64
SYMBOL_SIZE = 24
SHT_SYMTAB = 2
INFO_OFFSET = 4
VALUE_OFFSET = 8
TYPE_MASK = 0xF

path, name, field, value = sys.argv[1:]
value = int(value, 0)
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
        if data[start:data.index(b"\0", start)].decode() != name:
            continue
        if field == "name":
            struct.pack_into("<I", data, symbol, value)
        elif field == "type":
            data[symbol + INFO_OFFSET] = data[symbol + INFO_OFFSET] & ~TYPE_MASK | value
        else:
            struct.pack_into("<Q", data, symbol + VALUE_OFFSET, value)
open(path, "wb").write(data)
