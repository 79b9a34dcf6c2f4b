// Branches whose outcome is known, or which test a truth value that was only made to be tested.
#pragma once

struct BBLOCK;
struct STAT;

// c = a < b; if (c != 0)  becomes  if (a < b). Tells whether it did.
bool IL1_Branch_On_Comparison(STAT* branch);

// if (a < b) x = 1; else x = 0;  becomes a select at the end of the block. Tells whether it did.
bool IL1_Select_From_Diamond(BBLOCK* block);

// Removes a branch on two constants, and the edge that it never takes.
void IL1_Decide_Constant_Branch(BBLOCK* block);

// Sends a branch that leads through  t = 1  to  if (t != 0)  straight to where that one goes.
void IL1_Thread_Boolean_Branches();
