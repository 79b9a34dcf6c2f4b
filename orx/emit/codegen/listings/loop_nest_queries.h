// The loop nest and the flow graph as the code generator's listings read them. Each list is the caller's own, and
// nothing here changes the graph.
#pragma once

#include <vector>

#include "il/qloop.h"

struct MOP;

inline QLOOP* QLOOP_Parent(const QLOOP* loop) { return loop ? loop->parent : nullptr; }
inline QLOOP* QLOOP_First_Child(const QLOOP* loop) { return loop ? loop->first_child : nullptr; }
inline QLOOP* QLOOP_Next_Sibling(const QLOOP* loop) { return loop ? loop->next_sibling : nullptr; }
inline BBLOCK* QLOOP_Header(const QLOOP* loop) { return loop ? loop->header : nullptr; }
inline bool QLOOP_Is_Outermost(const QLOOP* loop) { return loop && !loop->parent; }

// Innermost first.
std::vector<QLOOP*> QLOOP_Ancestors(const QLOOP* loop);
std::vector<QLOOP*> QLOOP_Children(const QLOOP* loop);
// 0 for an outermost loop, -1 for none.
int QLOOP_Depth(const QLOOP* loop);

enum QLOOP_BLOCK_SET { QLOOP_ENTRANCES, QLOOP_BACK_EDGES, QLOOP_EXITS, QLOOP_BBLOCKS };
// By block number.
std::vector<BBLOCK*> QLOOP_Blocks_Of_Set(const QLOOP* loop, QLOOP_BLOCK_SET which);
// In the order of the routine's list of loops.
std::vector<QLOOP*> QLOOP_Loops_Containing(const BBLOCK* block);
// The earliest of the deepest; null for none.
QLOOP* QLOOP_Deepest(const std::vector<QLOOP*>& loops);

inline int BBLOCK_Number(const BBLOCK* block) { return block ? block->number : -1; }
std::vector<BBLOCK*> BBLOCK_All_In_Table();
std::vector<BBLOCK*> BBLOCK_Succ_List(const BBLOCK* block);
std::vector<BBLOCK*> BBLOCK_Pred_List(const BBLOCK* block);
std::vector<STAT*> BBLOCK_Stats(const BBLOCK* block);

const BBLOCK* MOP_Listing_Block(const MOP* mop);
// The deepest loop that holds the block of the statement in force when the operation was written; or null.
const QLOOP* MOP_Listing_Loop(const MOP* mop);

inline const POSITION* STAT_Position(const STAT* stat) { return stat ? stat->oper->position : nullptr; }
// The file of a known position: neither missing nor the unknown one, and with a line.
int POSITION_File_Id_Or_Minus_One(const POSITION* position);
