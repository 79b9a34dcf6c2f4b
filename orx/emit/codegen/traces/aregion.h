// The order in which the scheduled code is written. An Aregion is a run of compact mis that fall into one another.
#pragma once

#include <string>

#include "codegen/traces/mi.h"

// The first mi of each, in the order of the text, in the routine pool: made empty at routine start.
mi_list*& AREGION_Heads();

void AREGION_Init_List();
void AREGION_Build_All();
void AREGION_Routine_Fini();
// Every mi of every region, in the order of the text. No later walk changes it before the routine is written.
const mi_vector& AREGION_Layout();
// The part of it that region `number` takes.
Span<mi* const> AREGION_Layout_Of(int number);

// The mis of the region that begins with `head`, in their order: each falls into the next, up to the region's end.
// Walked as it is read, so nothing that walks it may change the edges or the ends it follows.
class aregion_mis {
 public:
  class iterator {
   public:
    explicit iterator(mi* m) : m_(m) {}
    mi* operator*() const { return m_; }
    iterator& operator++() {
      m_ = m_->aregion_end ? nullptr : MI_Last_Successor(m_);
      return *this;
    }
    bool operator!=(iterator other) const { return m_ != other.m_; }

   private:
    mi* m_;
  };

  explicit aregion_mis(mi* head) : head_(head) {}
  iterator begin() const { return iterator(head_); }
  iterator end() const { return iterator(nullptr); }

 private:
  mi* head_;
};
inline aregion_mis AREGION_Mis(mi* head) { return aregion_mis(head); }
// The head of the one that follows that of the mi; or null.
mi* AREGION_Next(const mi* m);

// For a debugger.
std::string AREGION_Format(int number);
std::string AREGION_Format_All();
void AREGION_Dump_All();
