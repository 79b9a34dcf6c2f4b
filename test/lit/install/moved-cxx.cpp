// The C++ library's headers and archives come along when the installed tree is moved.
// RUN: rm -rf %t && mkdir -p %t
// RUN: cmake --install %build --prefix %t/installed > /dev/null
// RUN: mv %t/installed %t/moved
// RUN: cd %t && env PATH=/usr/bin:/bin %t/moved/bin/qx-clang++ -fsimdgen -std=c++17 -O2 %s -o %t/program -### 2>&1 \
// RUN:   | FileCheck %s --check-prefix=JOBS
// RUN: cd %t && env PATH=/usr/bin:/bin %t/moved/bin/qx-clang++ -fsimdgen -std=c++17 -O2 %s -o %t/program 2> /dev/null
// RUN: env PATH=/usr/bin:/bin %t/moved/bin/qxsim %t/program | FileCheck %s

// JOBS: "-internal-isystem" "[[TREE:.*]]/moved/lib/clang/{{[0-9.]+}}/include/c++/v1"
// JOBS: "-lc++" "-lc++abi" "-lunwind"
// CHECK: 3 apple,banana,cherry 42

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

int main() {
  std::vector<std::string> fruit{"cherry", "apple", "banana"};
  std::sort(fruit.begin(), fruit.end());
  std::string joined;
  for (const std::string& name : fruit) joined += (joined.empty() ? "" : ",") + name;
  std::printf("%zu %s %d\n", fruit.size(), joined.c_str(), std::stoi("42"));
}
