// An open DIE store with its compile-unit DIE, and helpers that build DIEs for the tests of the debug information.
#pragma once

#include <gtest/gtest.h>

#include "dwarf/die_store.h"
#include "kit/operations.h"

// Tests derive from this and hang their DIEs under `unit`. A derived SetUp must call this one
// first, since `unit` is null until then.
class DwarfStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    kit::start_front_end();
    kit::begin_translation_unit();
    dwarf_store_open();
    unit = dwarf_new_die(DW_TAG_compile_unit);
    dwarf_unit_die = unit;
  }
  void TearDown() override { dwarf_store_release(); }

  // Marks the DIE as needed before linking it, because a DIE without a mark is not written; a test
  // of a dropped DIE calls dwarf_new_die() itself.
  static die_record* child(die_record* parent, uint16_t tag) {
    die_record* die = dwarf_new_die(tag);
    dwarf_mark_die(die);
    return dwarf_append_child(&parent, &die);
  }
  // Adding gives the DIE its record for the slot; setting then fills that record.
  static void text(die_record* die, int slot, const char* value) {
    dwarf_add_attribute(&die, slot);
    dwarf_set_attribute_string(&die, slot, value);
  }
  static void number(die_record* die, int slot, int64_t value) {
    dwarf_add_attribute(&die, slot);
    dwarf_set_attribute_value(&die, slot, value);
  }
  static void reference(die_record* die, int slot, die_record* target) {
    dwarf_add_attribute(&die, slot);
    dwarf_set_attribute_reference(&die, slot, &target);
  }
  static void flag(die_record* die, int slot) { number(die, slot, 1); }

  die_record* unit = nullptr;
};
