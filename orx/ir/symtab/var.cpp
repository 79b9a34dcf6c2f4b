/*
 * Builds variables and trees of records, places them in packets, copies them and compares what
 * they cover. Offsets count from the start of the packet at every depth, so moving a tree adds the
 * same delta to each of its members. A variable is created unattached and then linked at the head
 * of the list of its packet or record. The tree forms of attaching first shift the offsets and set
 * the packet throughout the tree, then link its root.
 */
#include "symtab/var.h"

#include <algorithm>
#include <cinttypes>

#include "report/diagnostic.h"
#include "symtab/level.h"
#include "symtab/names.h"
#include "util/fatal.h"
#include "util/text.h"

namespace {

// A diagnostic that names a variable shows the name that the user wrote for it, else its own.
const bool diagnostics_name_variables = (diagnostic_symbol_name = [](const void* symbol) -> const char* {
  // The comma expression around this function installs it during static initialisation and leaves
  // true in the constant, which exists only to make that happen. The symbol arrives untyped and
  // must be a VAR.
  const VAR* variable = static_cast<const VAR*>(symbol);
  if (variable->user_defined_name) return variable->user_defined_name;
  return variable->name ? variable->name.c_str() : nullptr;
}, true);

// Nothing sets this back, so it tells that a variable has been kept in a temp at some time, not
// that one is now.
bool some_var_kept_in_temp = false;

VAR* new_var(VAR_TYPE type, const char* name, uint64_t size, int64_t offset, uint64_t esize, int dinfo_count) {
  VAR* var = SYMTAB_New<VAR>();
  var->VAR_type = type;
  var->name = name;
  var->size = size;
  var->offset = offset;
  var->esize = esize;
  var->dinfo_count = dinfo_count;
  var->dinfo = VAR_Alloc_Dinfo(dinfo_count);
  // At module level a variable counts as having its address taken from the start.
  var->address_taken = current_pool_level == MODULE_LEVEL;
  return var;
}

void move_tree(VAR* root, PACK* pack, int64_t delta) {
  for (VAR* var : VAR_Tree(root)) {
    var->offset += delta;
    var->pack = pack;
  }
}

// An unattached copy of the tree, at the same offsets.
VAR* clone_tree(const VAR* var, const char* suffix, int n, bool routine_form) {
  // The routine form also works the module's routine count into the name, beside the suffix and
  // `n`.
  const char* name = routine_form
                         ? SYMTAB_Make_Routine_Qualified_Name(var->name, suffix, PHASE2_module_routine_count, n)
                         : SYMTAB_Make_Qualified_Name(var->name, suffix, n);
  VAR* clone = VAR_Clone(var, name, var->offset);
  // Each member is added at the head, so the copied list runs against the order in which
  // VAR_Members yields the members. The packet is filled in later, when the finished tree is
  // attached.
  for (const VAR* member : VAR_Members(var)) VAR_Add_Member(clone, clone_tree(member, suffix, n, routine_form));
  return clone;
}

// A packet that only gives a shape to whatever a pointer reaches.
bool is_type_template(const PACK* pack) { return pack->alloc == ALLOC_TEMPLATE && !pack->parg_block; }

bool encloses(const VAR* outer, const VAR* var) {
  while (var && var != outer) var = var->parent;
  // A variable encloses itself.
  return var != nullptr;
}

// All that an access to `b` may touch, seen from the nearest record that also holds `a`.
const VAR* extent_of(const VAR* b, const VAR* a) {
  // Climbs from `b` until a record also holds `a`, and keeps the outermost array met on the way.
  // For a = s.x and b = s.t[i].y the result is t, since the index may select any of its elements;
  // s already holds `a` and ends the climb.
  const VAR* extent = b;
  for (const VAR* var = b; var && !encloses(var, a); var = var->parent)
    if (VAR_Is_Array(var)) extent = var;
  return extent;
}

}  // namespace

dimension* VAR_Alloc_Dinfo(int count) {
  return count <= 0 ? nullptr : pool_new_array<dimension>(current_symbol_pool(), count);
}

void VAR_Name_After_Record(VAR* member, const VAR* record, std::string_view suffix, std::string_view user_suffix) {
  require(bool(record->name), "A member is named after a record without a name.");
  const name_suffix* chain = record->name.chain_below();
  // Only the new step is made; the member's name otherwise goes on from the record's chain. A
  // record without a user-defined name gives its member none either.
  const name_suffix* step = SYMTAB_New_Name_Suffix(chain, suffix);
  member->name.follow(record->name, step);
  if (!record->user_defined_name) return;
  // Both names go on through the same steps for as long as neither has been spelt out.
  const name_suffix* user_chain = record->user_defined_name.chain_below();
  member->user_defined_name.follow(record->user_defined_name, user_chain == chain && user_suffix == suffix
                                                                  ? step
                                                                  : SYMTAB_New_Name_Suffix(user_chain, user_suffix));
}

VAR* VAR_Create_Scalar(const char* name, uint64_t size, int64_t offset, uint64_t esize, int dinfo_count, DTYPE dtype) {
  VAR* var = new_var(VAR_SCALAR, name, size, offset, esize, dinfo_count);
  var->dtype = dtype;
  return var;
}

VAR* VAR_Create_Record(const char* name, uint64_t size, int64_t offset, uint64_t esize, int dinfo_count,
                       PALIGN palign) {
  VAR* var = new_var(VAR_RECORD, name, size, offset, esize, dinfo_count);
  var->palign = palign;
  return var;
}

void VAR_Keep_In_Temp(VAR* var, TEMP* temp) {
  var->reg_temp = temp;
  var->reg_temp_is_valid = true;
  some_var_kept_in_temp = true;
}

bool VAR_Some_Kept_In_Temp() { return some_var_kept_in_temp; }

void VAR_Set_Pack(PACK* pack, VAR* var) {
  var->pack = pack;
  var->parent = nullptr;
  // The old head becomes the next of the new one. The variable is not taken off a list that it is
  // already on, and its members keep their packet; VAR_Attach_Tree_To_Pack updates those as well.
  if (pack) var->next = std::exchange(pack->vars, var);
}

void VAR_Add_Member(VAR* record, VAR* var) {
  var->pack = record->pack;
  var->parent = record;
  var->next = std::exchange(record->members, var);
}

void VAR_Attach_Tree_To_Pack(PACK* pack, VAR* var, int64_t delta) {
  move_tree(var, pack, delta);
  VAR_Set_Pack(pack, var);
}

void VAR_Attach_Tree_To_Record(VAR* record, VAR* var, int64_t delta) {
  move_tree(var, record->pack, delta);
  VAR_Add_Member(record, var);
}

VAR* VAR_Clone(const VAR* var, const char* name, int64_t offset) {
  require(VAR_Is_Scalar(var) || VAR_Is_Record(var), "Unrecognized VAR_TYPE.");
  // Copies the shape alone: type, sizes, alignment and dimensions. Members, the user-defined name
  // and the link to the producer are not carried over. The dimensions get an array of their own,
  // so changing the clone leaves the source as it was.
  VAR* clone = new_var(var->VAR_type, name, var->size, offset, var->esize, var->dinfo_count);
  clone->dtype = var->dtype;
  clone->palign = var->palign;
  std::copy_n(var->dinfo, var->dinfo_count, clone->dinfo);
  return clone;
}

VAR* VAR_Clone_Tree_Into_Pack(PACK* pack, const VAR* var, int64_t offset, const char* suffix, int n,
                              bool routine_form) {
  VAR* clone = clone_tree(var, suffix, n, routine_form);
  // The clone still has the source's offsets, so the difference moves the whole tree. With the
  // source at 8, a member at 12 and a target of 40, the delta is 32 and the member lands at 44.
  VAR_Attach_Tree_To_Pack(pack, clone, offset - var->offset);
  return clone;
}

VAR* VAR_Clone_Tree_Into_Record(VAR* record, const VAR* var, int64_t offset, const char* suffix, int n,
                                bool routine_form) {
  VAR* clone = clone_tree(var, suffix, n, routine_form);
  VAR_Attach_Tree_To_Record(record, clone, offset - var->offset);
  return clone;
}

bool VAR_Is_In_Array(const VAR* var) {
  while (var && !VAR_Is_Array(var)) var = var->parent;
  return var != nullptr;
}

VAR* VAR_Outermost(VAR* var) {
  while (var->parent) var = var->parent;
  return var;
}

int32_t VAR_Pref_Align(const VAR* var) {
  if (VAR_Is_Record(var)) return var->palign.modulus;
  require(VAR_Is_Scalar(var), "Unknown var type in VAR_Pref_Align.");
  // A 16-byte element asks for 8 only, and the surroundings can lower that further: an 8-byte
  // scalar in a record aligned to 4 gets 4. The nearest record decides before the packet does.
  const int32_t natural = var->esize == 16 ? 8 : var->esize;
  if (var->parent) return std::min(natural, var->parent->palign.modulus);
  return var->pack ? std::min(natural, var->pack->align.modulus) : natural;
}

bool VAR_Covers(const VAR* a, const VAR* b) {
  if (a == b) return true;

  if (is_type_template(a->pack)) {
    // Templates have no common base, so only alignment can relate them. With moduli 16 for `a` and
    // 32 for `b`, both residues 0, offsets 4 and 20 differ by a multiple of 16 and match. If `b`
    // had the weaker modulus, nothing would follow from its offset.
    const PALIGN a_align = a->pack->align, b_align = b->pack->align;
    return is_type_template(b->pack) && b_align.modulus >= a_align.modulus &&
           (a->offset - b->offset + a_align.residue - b_align.residue) % a_align.modulus == 0 && !VAR_Is_In_Array(b);
  }

  // The zero test must precede the remainder, which would otherwise divide by zero. With 8-byte
  // elements and `a` at 0, a `b` at 16 passes and one at 12 does not.
  if (a->pack != b->pack || a->esize == 0 || (a->offset - b->offset) % int64_t(a->esize) != 0) return false;
  if (!VAR_Is_In_Array(a)) return true;

  // An array must span the full extent of `b`: from 0 with size 64 it covers an extent at 16 of
  // size 32, as 64 >= 48. An `a` of unknown size is taken to reach everything from its offset on,
  // while an extent of unknown size is covered by no `a` of known size.
  const VAR* extent = extent_of(b, a);
  if (a->offset > extent->offset) return false;
  if (a->size == SIZE_UNKNOWN) return true;
  return extent->size != SIZE_UNKNOWN && a->offset + int64_t(a->size) >= extent->offset + int64_t(extent->size);
}

void VAR_Append_Name(std::string& text, const VAR* var) { text += var ? var->name : "(ERROR: NULL VAR)"; }

void VAR_Append_Address(std::string& text, const VAR* var, bool with_offset) {
  // Only a static packet has a name to address by. A variable at offset 24 prints as the packet's
  // name followed by " + 0x18", but a GNU alias is a symbol of its own and needs no offset.
  require(PACK_Is_Static(var->pack), "Unknown allocation.");
  if (var->is_gnu_alias)
    text += var->user_defined_name;
  else if (with_offset && var->offset != 0)
    append_format(text, "%s + 0x%" PRIx64, var->pack->name, var->offset);
  else
    text += var->pack->name;
}

char* VAR_Append_Name(char* buffer, char* end, const VAR* var) {
  return buf_append_text_of(
      buffer, end, [](std::string& text, const VAR* v) { VAR_Append_Name(text, v); }, var);
}

char* VAR_Append_Address(char* buffer, char* end, const VAR* var, bool with_offset) {
  // The function's name is overloaded, so a lambda picks the string form.
  auto append = [](std::string& text, const VAR* v, bool offset) { VAR_Append_Address(text, v, offset); };
  return buf_append_text_of(buffer, end, append, var, with_offset);
}
