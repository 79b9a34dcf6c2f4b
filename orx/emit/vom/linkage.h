// The text around a routine's code, and the pieces of its prologue and epilogue in the order in which they are written.
//
// A routine saves registers into the lowest bytes of its caller's frame, above its own frame pointer. Below that lie
// its variables, its spill slots, its outgoing arguments and the save area of its callees.
#pragma once

#include <string>
#include <vector>

struct RDECL;
struct VALUE;

// Switches to the routine's section, and aligns it.
void VOM_Begin_Routine_Text(const RDECL* routine);
// From the binding to the label and the start of the call-frame information. The code begins at `begin_label`.
void VOM_Emit_Routine_Header(const RDECL* routine, const std::string& begin_label);
std::string VOM_Routine_End_Label();

void VOM_End_Routine_Text();

// The fixed lines of a prologue and an epilogue, each with the call-frame line that goes with it. The trace
// scheduler gives each its own operation; the two sequences below write them in their order.
enum frame_line : int {
  FRAME_SAVE_FP,
  FRAME_SAVE_LR,
  FRAME_SAVE_GOT,
  FRAME_SAVE_PLT,
  FRAME_SET_UP_GOT,
  FRAME_SET_FP,
  FRAME_RESET_SP,
  FRAME_LOAD_GOT,
  FRAME_LOAD_PLT,
  FRAME_LOAD_LR,
  FRAME_LOAD_FP,
  FRAME_RETURN_JUMP,
};
void VOM_Emit_Frame_Line(frame_line line);

// Saves %fp and %lr, and `with_tables` also %got and %plt; sets up %got and %fp.
void VOM_Emit_Frame_Setup(bool with_tables);
void VOM_Emit_Save_Register(int reg);
// Nothing unless the frame needs it. The preserved registers have been saved by now.
void VOM_Emit_Frame_Realignment();
// `frame_size` is negative. The limit check that follows jumps over the extension call.
void VOM_Emit_Stack_Allocate(const VALUE* frame_size);
void VOM_Emit_Stack_Limit_Check();
void VOM_Emit_Stack_Extend_Call();
// The registers that it destroys.
enum stack_extend_register : int { REG_MONITOR_AREA = 61, REG_KEPT_S0 = 62, REG_MONITOR_REQUEST = 63 };
void VOM_Emit_Prologue_End();

// Also undoes the realignment.
void VOM_Emit_Epilogue_Start();
void VOM_Emit_Load_Saved_Register(int reg);
void VOM_Emit_Return(bool with_tables);

// The code of each routine, for the DWARF writer: a list that the prologue writers fill only under
// GLOB_emit_dwarf_info, and that the DWARF writer reads and empties at the end of the module. Its first record stands
// for the whole unit: it is named after its begin label, and has no end label yet. A routine outside the text section
// names its section, as no one range of the unit's code holds it.
struct routine_range {
  routine_range* next = nullptr;
  std::string name;
  std::string begin_label;
  std::string end_label;
  std::string section;  // empty for the text section
};

// The records lie on the heap, in the order of their routines, from `head` to `tail`.
struct routine_range_chain {
  routine_range* head = nullptr;
  routine_range* tail = nullptr;

  struct iterator {
    routine_range* at;
    routine_range& operator*() const { return *at; }
    iterator& operator++() {
      at = at->next;
      return *this;
    }
    bool operator!=(const iterator& other) const { return at != other.at; }
  };
  iterator begin() const { return {head}; }
  iterator end() const { return {nullptr}; }
  bool empty() const { return !head; }
  void append(std::string name, std::string begin_label, std::string end_label, std::string section);
  void clear();
};
routine_range_chain& VOM_Routine_Ranges();

// The routines behind __builtin_setjmp and __builtin_longjmp, written into each module that calls them: those of the two
// that the module's code has called.
void VOM_Emit_Long_Jump_Routines();
