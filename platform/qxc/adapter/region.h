// Entries of the IL belong to a region: the file scope's, or one routine's.
#pragma once

#include "kit/operations.h"

namespace qxc {

// Makes an IL region current for as long as it lives.
class RegionScope {
 public:
  explicit RegionScope(int region) : saved_(kit::current_il_region()) { kit::switch_il_region(region); }
  ~RegionScope() { kit::switch_il_region(saved_); }
  RegionScope(const RegionScope&) = delete;
  RegionScope& operator=(const RegionScope&) = delete;

 private:
  int saved_;
};

}  // namespace qxc
