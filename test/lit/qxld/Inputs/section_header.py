"""Damages an object as a careless tool would: sets one field of a section's header, given by the section's name.

    section_header.py OBJECT SECTION type NUMBER
    section_header.py OBJECT SECTION info OTHER-SECTION
"""

import struct
import sys

HEADER_SIZE = 64
FIELDS = {"type": 4, "info": 44}  # offsets in an ELF64 section header, both of 4 bytes

path, name, field, value = sys.argv[1:]
data = bytearray(open(path, "rb").read())
table, = struct.unpack_from("<Q", data, 0x28)
count, names_index = struct.unpack_from("<HH", data, 0x3c)
names_offset, = struct.unpack_from("<Q", data, table + names_index * HEADER_SIZE + 24)


def name_of(index):
    start = names_offset + struct.unpack_from("<I", data, table + index * HEADER_SIZE)[0]
    return data[start:data.index(b"\0", start)].decode()


index_of = {name_of(index): index for index in range(count)}
number = int(value) if value.isdigit() else index_of[value]
struct.pack_into("<I", data, table + index_of[name] * HEADER_SIZE + FIELDS[field], number)
open(path, "wb").write(data)
