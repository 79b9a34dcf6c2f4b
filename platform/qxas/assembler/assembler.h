// Turns QX assembly text into an object.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "object.h"

namespace qx::as {

struct Source {
  std::string name;
  std::string text;
};

// Old and new beginnings of the file names in the line table.
using PrefixMap = std::vector<std::pair<std::string, std::string>>;

// Gives the messages, each "file:line: error: ...". The object is of use only if there are none.
std::vector<std::string> assemble(const std::vector<Source>& sources, Object& object, const PrefixMap& prefixes = {});

}  // namespace qx::as
