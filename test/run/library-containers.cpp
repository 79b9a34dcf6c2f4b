// The C++ library's containers, algorithms and strings, instantiated in the program.
// FLAGS: -std=c++17
#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <forward_list>
#include <list>
#include <map>
#include <numeric>
#include <queue>
#include <set>
#include <stack>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// Runs the library's containers, algorithms and strings over small fixed inputs and prints the
// results, so that the whole output is the same on each run. The three parts called by main share
// no data, but within each the steps build on one another: a container sorted, filtered or erased
// by one line is the input of the next. Ranges are printed through one template, which turns each
// value into an int.
template <class Range>
static void print(const char* name, const Range& range) {
  printf("%s:", name);
  for (const auto& value : range) printf(" %d", int(value));
  printf("\n");
}

static void sequences() {
  std::vector<int> v;
  // 37 and 53 have no common factor, so the 40 values are all different and lie between 0 and 52.
  for (int i = 0; i < 40; i++) v.push_back((i * 37 + 11) % 53);
  std::vector<int> sorted = v;
  std::sort(sorted.begin(), sorted.end());
  print("sorted", sorted);
  // Values of equal residue keep the order in which they were pushed, which a plain sort would not
  // promise.
  std::stable_sort(v.begin(), v.end(), [](int a, int b) { return a % 7 < b % 7; });
  print("by residue", v);
  // 30 is among the values and 22 smaller ones come before it, so this finds 30 at 22.
  auto found = std::lower_bound(sorted.begin(), sorted.end(), 30);
  printf("lower_bound %d at %d, sum %d\n", *found, int(found - sorted.begin()), std::accumulate(v.begin(), v.end(), 0));
  // Only position 20 is sure to hold its sorted value, here 26; the rest is merely split around
  // it, so v is sorted again before it is printed.
  std::nth_element(v.begin(), v.begin() + 20, v.end());
  auto [least, most] = std::minmax_element(v.begin(), v.end());
  printf("median %d, max %d, min %d\n", v[20], *most, *least);
  v.erase(std::remove_if(v.begin(), v.end(), [](int x) { return x % 3 == 0; }), v.end());
  std::sort(v.begin(), v.end(), std::greater<int>());
  // unique drops only equal neighbours and so needs the sort before it.
  v.erase(std::unique(v.begin(), v.end()), v.end());
  print("filtered", v);
  // The three largest, 52 50 47, move to the end, and the reversal then brings them to the front
  // as 47 50 52, followed by the others in rising order.
  std::rotate(v.begin(), v.begin() + 3, v.end());
  std::reverse(v.begin(), v.end());
  print("turned", v);
  std::vector<int> squares(10);
  std::iota(squares.begin(), squares.end(), 1);
  std::transform(squares.begin(), squares.end(), squares.begin(), [](int x) { return x * x; });
  print("squares", squares);
  std::array<int, 4> perm{1, 2, 3, 4};
  int count = 0;
  // The array starts in its lowest order, so all 24 orders are counted before the call returns
  // false.
  do count++; while (std::next_permutation(perm.begin(), perm.end()));
  printf("permutations %d\n", count);

  std::deque<int> d;
  // Even numbers pile up at the front and odd ones at the back: 598 ... 2 0 1 3 ... 599, which
  // puts 1 at index 300.
  for (int i = 0; i < 600; i++) (i % 2 ? d.push_back(i) : d.push_front(i));
  printf("deque %d %d %d %zu\n", d.front(), d.back(), d[300], d.size());
  std::list<int> l(sorted.begin(), sorted.begin() + 10);
  l.reverse();
  // The argument refers to an element of the list itself, so the removal must cope with its value
  // going away; 13, the largest of the ten, is dropped.
  l.remove(l.front());
  l.sort();
  print("list", l);
  std::forward_list<int> f{5, 1, 4};
  f.push_front(9);
  f.sort();
  print("forward_list", f);
}

static void associative() {
  std::map<std::string, int> words;
  const char* text = "the quick brown fox jumps over the lazy dog the end";
  std::string word;
  // The loop has no condition because the terminating zero must still pass through the body, where
  // it ends the last word.
  for (const char* c = text;; c++) {
    if (*c && !isspace((unsigned char)*c)) { word += *c; continue; }
    if (!word.empty()) words[word]++;
    word.clear();
    if (!*c) break;
  }
  for (const auto& [key, value] : words) printf("%s=%d ", key.c_str(), value);
  printf("\n");
  std::multimap<int, std::string> by_count;
  for (const auto& [key, value] : words) by_count.emplace(value, key);
  // The multimap is ordered by count, so its last entry is the most frequent word, "the" with 3;
  // eight words occur once.
  printf("most %s, %zu ones\n", by_count.rbegin()->second.c_str(), by_count.count(1));

  std::set<int> s{5, 3, 9, 1, 7};
  s.insert(4);
  s.erase(9);
  printf("set %zu %d %d\n", s.size(), *s.begin(), *s.upper_bound(4));

  // The order of an unordered container is the library's own, so only sorted copies are printed.
  std::unordered_map<int, long> u;
  // 1009 is prime and does not divide 7919, so the 1000 keys are distinct and each sum is a single
  // i. The product stays below 8 million and fits an int.
  for (int i = 0; i < 1000; i++) u[i * 7919 % 1009] += i;
  std::vector<std::pair<int, long>> entries(u.begin(), u.end());
  std::sort(entries.begin(), entries.end());
  printf("unordered %zu %d:%ld %d:%ld\n", u.size(), entries[0].first, entries[0].second, entries[999].first,
         entries[999].second);
  std::unordered_set<std::string> names{"ada", "bob", "cy"};
  printf("names %zu %d %d\n", names.size(), int(names.count("bob")), int(names.count("dan")));

  std::priority_queue<int> heap;
  for (int x : {4, 8, 1, 9, 3}) heap.push(x);
  std::stack<int> stack;
  std::queue<int> queue;
  // The heap gives 9 8 4 3 1, so the stack ends with 1 on top and the queue has 9 in front.
  while (!heap.empty()) {
    stack.push(heap.top());
    queue.push(heap.top());
    heap.pop();
  }
  printf("stack %d queue %d\n", stack.top(), queue.front());
}

static void strings() {
  std::string s = "Hello";
  s += ", world";
  s.insert(0, ">> ");
  s.replace(s.find("world"), 5, "QX");
  printf("%s (%zu) %s %d\n", s.c_str(), s.size(), s.substr(3, 5).c_str(), int(s.find('z') == std::string::npos));
  std::string long_text(100, 'x');
  long_text += s;
  printf("%zu %c %d\n", long_text.size(), long_text[105], long_text.compare(0, 3, "xxx"));
  std::string_view view = s;
  view.remove_prefix(3);
  // A view carries a length and promises no terminator, so the precision limits what printf reads.
  // It points into s, which must not change while the view is in use.
  printf("%.*s %d\n", int(view.size()), view.data(), int(view.substr(0, 5) == "Hello"));
  std::string numbers;
  for (int i : {-17, 0, INT_MAX}) numbers += std::to_string(i) + " ";
  numbers += std::to_string(12345678901234LL) + " " + std::to_string(2.5) + " " + std::to_string(-0.125f);
  printf("%s\n", numbers.c_str());
  size_t used = 0;
  // The count of used characters includes the skipped blanks: 42 ends at 4.
  int parsed = std::stoi("  42abc", &used);
  printf("%d %zu %ld %lu %g %g %lld\n", parsed, used, std::stol("-0x1f", nullptr, 16), std::stoul("777", nullptr, 8),
         std::stod("1.5e3"), double(std::stof("0.25")), std::stoll("-9000000000"));
  std::vector<std::string> parts{"pear", "apple", "fig", "banana"};
  std::sort(parts.begin(), parts.end());
  std::string joined;
  // The comma goes before each part but the first, which finds joined still empty.
  for (const auto& part : parts) joined += (joined.empty() ? "" : ",") + part;
  printf("%s %d\n", joined.c_str(), int(std::hash<std::string>()("fig") == std::hash<std::string>()(parts[1])));
  char buffer[32];
  std::strcpy(buffer, "c headers");
  printf("%s %zu %d %g %d\n", buffer, std::strlen(buffer), std::abs(-3), std::sqrt(2.25), int(std::toupper('q')));
}

int main() {
  sequences();
  associative();
  strings();
  return 0;
}
