"""Writes copies of a program, each with one field of its headers set as damage would leave it.

    damage_program.py PROGRAM

Each copy is named for its damage; the names are printed one a line.
"""

import struct
import sys

FILE_HEADER, PROGRAM_HEADER, SECTION_HEADER = 64, 56, 64
BYTE_ORDER, ENTRY, SEGMENTS, SECTIONS = 5, 0x18, 0x20, 0x28
SEGMENT_SIZE, SEGMENT_COUNT, SECTION_NAMES = 0x36, 0x38, 0x3e
PT_LOAD, PF_X = 1, 1
BIG_ENDIAN = 2
PAGE = 0x1000

path, = sys.argv[1:]
data = bytes(open(path, "rb").read())


def field(offset, form):
    return struct.unpack_from(form, data, offset)[0]


def put(offset, form, value):
    copy = bytearray(data)
    struct.pack_into(form, copy, offset, value)
    return copy


segments = [field(SEGMENTS, "<Q") + PROGRAM_HEADER * i for i in range(field(SEGMENT_COUNT, "<H"))]
loads = [at for at in segments if field(at, "<I") == PT_LOAD]
code = next(at for at in loads if field(at + 4, "<I") & PF_X)
data_segment = next(at for at in loads if not field(at + 4, "<I") & PF_X)
last_section = field(SECTIONS, "<Q") + SECTION_HEADER * (field(0x3c, "<H") - 1)
code_end = field(code + 16, "<Q") + field(code + 40, "<Q")

damages = {
    "big-endian": put(BYTE_ORDER, "B", BIG_ENDIAN),
    "segment-entry-size": put(SEGMENT_SIZE, "<H", PROGRAM_HEADER // 2),
    "section-names": put(SECTION_NAMES, "<H", 999),
    "section-past-the-end": put(last_section + 24, "<Q", len(data)),
    "segment-moved": put(data_segment + 16, "<Q", field(data_segment + 16, "<Q") + 4),
    "segment-alignment": put(code + 48, "<Q", PAGE - 1),
    "entry-in-data": put(ENTRY, "<Q", field(data_segment + 16, "<Q")),
    "entry-between-instructions": put(ENTRY, "<Q", field(ENTRY, "<Q") + 4),
    "entry-past-the-code": put(ENTRY, "<Q", code_end),
    "no-segments": put(SEGMENT_COUNT, "<H", 0),
}
for name, copy in damages.items():
    open(name, "wb").write(copy)
    print(name)
