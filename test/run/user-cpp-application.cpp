// An inventory program in the everyday C++ manner: templates, classes, the library's containers and algorithms,
// exceptions and lambdas.
// FLAGS: -std=c++17
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <numeric>
#include <stdexcept>
#include <string>
#include <vector>

// Builds a stock of owned Item pointers, sorts it by value, totals it through group_sum, then lets
// orders reduce it through checked_order. The virtual value() and kind() decide what each entry
// reports, and failed operations reach main as exceptions. The count statistics come after the
// orders and so see the reduced stock, still in the sorted sequence. Fixed-size vectors, a word
// index and a recursive lambda are then exercised on data of their own.
template <typename T, int Dim>
struct Vec {
  T v[Dim];
  Vec operator+(const Vec& o) const {
    Vec r;
    for (int i = 0; i < Dim; i++) r.v[i] = v[i] + o.v[i];
    return r;
  }
  T dot(const Vec& o) const {
    T s = 0;
    for (int i = 0; i < Dim; i++) s += v[i] * o.v[i];
    return s;
  }
};

class Item {
 public:
  Item(std::string name, int count, double price) : name_(std::move(name)), count_(count), price_(price) {
    // The message reads name_ because the parameter has already been moved from.
    if (count < 0) throw std::invalid_argument("negative count for " + name_);
  }
  // The stock deletes Perishable objects through Item pointers, which needs a virtual destructor.
  virtual ~Item() = default;
  virtual double value() const { return count_ * price_; }
  virtual const char* kind() const { return "item"; }
  const std::string& name() const { return name_; }
  int count() const { return count_; }
  void take(int n) {
    // Tested before the subtraction, so a refused request leaves the count as it was.
    if (n > count_) throw std::out_of_range(name_ + ": only " + std::to_string(count_) + " left");
    count_ -= n;
  }

 private:
  std::string name_;
  int count_;
  double price_;
};

class Perishable : public Item {
 public:
  Perishable(std::string name, int count, double price, int days) : Item(std::move(name), count, price), days_(days) {}
  // Worth nothing at 0 days or fewer, half at 1 or 2, full from 3 on. For gear, 25 * 1.5 with 2
  // days left gives 18.75.
  double value() const override { return days_ <= 0 ? 0 : Item::value() * (days_ < 3 ? 0.5 : 1); }
  const char* kind() const override { return "perishable"; }

 private:
  int days_;
};

template <typename Container, typename Key>
auto group_sum(const Container& items, Key key) {
  // The call on front() sits inside decltype and is never evaluated, so an empty container just
  // yields an empty map.
  std::map<decltype(key(*items.front())), double> totals;
  for (const auto& item : items) totals[key(*item)] += item->value();
  return totals;
}

struct StockError : std::runtime_error {
  int code;
  StockError(const std::string& what, int c) : std::runtime_error(what), code(c) {}
};

static int checked_order(std::vector<std::unique_ptr<Item>>& stock, const std::string& name, int n) {
  auto it = std::find_if(stock.begin(), stock.end(), [&](const auto& p) { return p->name() == name; });
  // The end test must come before the iterator is dereferenced. An error from take() passes
  // through to the caller unchanged.
  if (it == stock.end()) throw StockError("no such item: " + name, 404);
  (*it)->take(n);
  return (*it)->count();
}

int main() {
  std::vector<std::unique_ptr<Item>> stock;
  const char* names[] = {"bolt", "nut", "apple", "washer", "milk", "gear", "bread", "spring"};
  for (int i = 0; i < 8; i++) {
    if (i % 3 == 2)
      stock.push_back(std::make_unique<Perishable>(names[i], 10 + i * 3, 0.25 * (i + 1), i - 3));
    else
      stock.push_back(std::make_unique<Item>(names[i], 100 - i * 11, 0.125 * (i + 2)));
  }
  try {
    // The constructor throws before push_back is reached, so the stock keeps its eight entries.
    stock.push_back(std::make_unique<Item>("ghost", -1, 1.0));
  } catch (const std::invalid_argument& e) {
    std::printf("refused: %s\n", e.what());
  }
  std::sort(stock.begin(), stock.end(), [](const auto& a, const auto& b) {
    // Highest value first; the name settles ties, because std::sort does not keep equal elements
    // in their earlier order.
    return a->value() != b->value() ? a->value() > b->value() : a->name() < b->name();
  });
  for (const auto& item : stock)
    std::printf("%-8s %-10s %3d %8.3f\n", item->name().c_str(), item->kind(), item->count(), item->value());
  auto by_kind = group_sum(stock, [](const Item& i) { return std::string(i.kind()); });
  for (const auto& [kind, total] : by_kind) std::printf("total %s %.3f\n", kind.c_str(), total);
  auto by_letter = group_sum(stock, [](const Item& i) { return i.name()[0]; });
  std::printf("letters %zu first %c %.3f\n", by_letter.size(), by_letter.begin()->first, by_letter.begin()->second);

  // Both bolt orders succeed, 100 to 80 and then 80 to 10, while milk has 56 and refuses 100.
  std::pair<const char*, int> orders[] = {{"bolt", 20}, {"milk", 100}, {"unicorn", 1}, {"gear", 5}, {"bolt", 70}};
  for (auto [name, n] : orders) {
    try {
      // checked_order runs while the arguments are evaluated, so when it throws, this line prints
      // nothing and a handler prints instead.
      std::printf("order %s %d -> %d left\n", name, n, checked_order(stock, name, n));
    } catch (const StockError& e) {
      // StockError derives from std::exception, so its handler has to stand first or the code
      // would never be printed.
      std::printf("order %s failed %d: %s\n", name, e.code, e.what());
    } catch (const std::exception& e) {
      std::printf("order %s failed: %s\n", name, e.what());
    }
  }

  std::vector<int> counts;
  std::transform(stock.begin(), stock.end(), std::back_inserter(counts), [](const auto& p) { return p->count(); });
  int total = std::accumulate(counts.begin(), counts.end(), 0);
  // These are iterators into counts, so counts must not grow while they are in use. The minimum is
  // 10 at position 5, the maximum 89 at 3.
  auto [lo, hi] = std::minmax_element(counts.begin(), counts.end());
  std::printf("counts total %d min %d at %td max %d at %td\n", total, *lo, lo - counts.begin(), *hi,
              hi - counts.begin());
  std::vector<int> evens;
  std::copy_if(counts.begin(), counts.end(), std::back_inserter(evens), [](int c) { return c % 2 == 0; });
  std::stable_sort(evens.begin(), evens.end(), std::greater<>());
  for (int e : evens) std::printf("%d ", e);
  std::printf("\n");

  Vec<double, 3> a{{1, 2, 3}}, b{{0.5, -1, 4}};
  Vec<int, 5> c{{1, -2, 3, -4, 5}};
  // a + b is (1.5, 1, 7), whose product with a is 1.5 + 2 + 21 = 24.5; the integer one is 2 * 55 =
  // 110.
  std::printf("vec %.3f %d\n", (a + b).dot(a), (c + c).dot(c));

  std::map<std::string, std::vector<int>> index;
  std::string text = "the cat and the dog and the bird";
  size_t pos = 0, word = 0;
  while (pos < text.size()) {
    size_t end = text.find(' ', pos);
    // The last word has no space after it; ending it at the text's size makes pos pass the end and
    // stops the loop.
    if (end == std::string::npos) end = text.size();
    index[text.substr(pos, end - pos)].push_back((int)word++);
    pos = end + 1;
  }
  for (const auto& [w, where] : index) {
    std::printf("%s:", w.c_str());
    for (int i : where) std::printf(" %d", i);
    std::printf("\n");
  }
  // The lambda calls itself through the captured reference, so fib must outlive each call.
  std::function<long(int)> fib = [&](int n) -> long { return n < 2 ? n : fib(n - 1) + fib(n - 2); };
  std::printf("fib %ld\n", fib(20));
  return 0;
}
