"""Checks the lines that a program printed about its own layout against the DWARF of the program.

The program prints `size NAME N` (a record, union or typedef), `offset RECORD.MEMBER N`, `bit RECORD.MEMBER N` (the
first bit of a bit-field from the record's start), `enum NAME N`, `type RECORD.MEMBER TEXT` (the type's name as the
reader spells it) and `array RECORD.MEMBER N...` (the dimensions). Each must be what the debug information says."""

import re
import sys

TAG = re.compile(r"^0x([0-9a-f]+):(\s+)(DW_TAG_\w+|NULL)")
ATTRIBUTE = re.compile(r"^\s+(DW_AT_\w+)\s+\((.*)\)\s*$")


class Die:
    def __init__(self, tag, offset):
        self.tag, self.offset, self.attributes, self.children = tag, offset, {}, []

    def text(self, name):
        value = self.attributes.get(name)
        match = re.search(r'"(.*)"', value or "")
        return match.group(1) if match else None

    def number(self, name):
        value = self.attributes.get(name)
        if value is None:
            return None
        word = value.split()[0]
        return int(word, 16) if word.startswith(("0x", "-0x")) else int(word)


def read_dies(lines):
    stack, dies = [], []
    for line in lines:
        tag = TAG.match(line)
        if tag:
            depth = len(tag.group(2))
            while stack and stack[-1][0] >= depth:
                stack.pop()
            if tag.group(3) == "NULL":
                continue
            die = Die(tag.group(3), int(tag.group(1), 16))
            if stack:
                stack[-1][1].children.append(die)
            stack.append((depth, die))
            dies.append(die)
            continue
        attribute = ATTRIBUTE.match(line)
        if attribute and stack:
            stack[-1][1].attributes[attribute.group(1)] = attribute.group(2)
    return dies


def main(layout_path, info_path):
    with open(info_path) as info:
        dies = read_dies(info)
    by_name = {}
    for die in dies:
        if die.tag in ("DW_TAG_structure_type", "DW_TAG_union_type", "DW_TAG_typedef", "DW_TAG_enumerator"):
            by_name.setdefault(die.text("DW_AT_name"), die)
    by_offset = {die.offset: die for die in dies}

    def member(path):
        record, name = path.split(".")
        for child in by_name[record].children:
            if child.text("DW_AT_name") == name:
                return child
        raise KeyError(path)

    def target(die):
        return by_offset[die.number("DW_AT_type")]

    failures = []
    for line in open(layout_path):
        kind, name, *rest = line.split(maxsplit=2)[:2] + [line.split(maxsplit=2)[2].strip()]
        try:
            if kind == "size":
                die = by_name[name]
                while die.tag == "DW_TAG_typedef":
                    die = target(die)
                got = die.number("DW_AT_byte_size")
            elif kind == "offset":
                got = member(name).number("DW_AT_data_member_location")
            elif kind == "bit":
                field = member(name)
                unit_bits = 8 * field.number("DW_AT_byte_size")
                got = (8 * field.number("DW_AT_data_member_location") + unit_bits
                       - field.number("DW_AT_bit_offset") - field.number("DW_AT_bit_size"))
            elif kind == "enum":
                got = by_name[name].number("DW_AT_const_value")
            elif kind == "type":
                got = member(name).text("DW_AT_type")
            elif kind == "array":
                array = target(member(name))
                got = " ".join(str(sub.number("DW_AT_upper_bound") + 1) for sub in array.children)
            else:
                raise KeyError(kind)
        except (KeyError, TypeError, AttributeError) as error:
            got = f"nothing ({error!r})"
        want = rest[0]
        if str(got) != want:
            failures.append(f"{kind} {name}: the program says {want}, the debug information {got}")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
