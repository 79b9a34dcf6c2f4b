// The vector and packed mathematics: a scalar routine applied to each element.

#include <cerrno>

#include "library/library.h"

namespace qx {
namespace {

// Indexes into the machine's mask registers: one mask covers whole elements, while a packed form
// takes a separate one for each half.
constexpr unsigned kMask = 1, kUpperMask = 2, kLowerMask = 3;
constexpr uint16_t kMaskPair = registers(kUpperMask, kLowerMask);
// A form's operand string may have at most this many letters, since compute() sizes its array of
// slots by it.
constexpr unsigned kMaxOperands = 4;

struct Form {
  const char* operands;  // a letter a slot: 'v' for a vector, 's' for a scalar
  bool is_masked = false;
  bool is_packed = false;
};

// Serves a vector routine by calling its scalar once for each active lane, or for each active half
// of a lane when packed. It holds only a pointer to the scalar, so that Routine must stay where it
// is for as long as this is used.
class Elementwise {
 public:
  Elementwise(const Routine& scalar, Form form) : scalar_(&scalar), form_(form) {}

  void operator()(Call& call) const {
    const Machine& machine = call.process.machine;
    // Lanes and halves that a mask turns off are never written below, so they keep the poison.
    for (unsigned i = 0; i < Call::kMaxVectorResults; ++i) call.vector_results[i].fill(kPoison);
    // Holds when no lane is active; otherwise compute() sets the scalar's own count.
    call.vector_result_count = 1;
    for (unsigned lane = 0, length = machine.length(); lane < length; ++lane) {
      auto is_active = [&](unsigned mask) { return !form_.is_masked || machine.vm[mask][lane]; };
      if (!form_.is_packed && is_active(kMask)) compute(call, lane, Part::Whole);
      if (form_.is_packed && is_active(kUpperMask)) compute(call, lane, Part::Upper);
      if (form_.is_packed && is_active(kLowerMask)) compute(call, lane, Part::Lower);
    }
    // Drops whatever error the scalar calls left, so none shows after the vector call.
    errno = 0;
  }

 private:
  enum class Part { Whole, Upper, Lower };

  // A half is put in both places, since a float is read from the upper one and an integer from the lower.
  static uint64_t extract(uint64_t element, Part part) {
    if (part == Part::Whole) return element;
    uint64_t half = part == Part::Upper ? element >> 32 : element & kLowerHalf;
    // For example, the upper half of 0x3F80000040000000 gives 0x3F8000003F800000.
    return half << 32 | half;
  }

  // Takes the half from where the scalar leaves it, the upper one for a float, and replaces only
  // that half of the element, so the two halves can be computed one after the other.
  static void insert(uint64_t& element, Part part, uint64_t result, bool is_float) {
    uint64_t half = is_float ? result >> 32 : result & kLowerHalf;
    element = part == Part::Whole   ? result
              : part == Part::Upper ? half << 32 | (element & kLowerHalf)
                                    : (element & ~kLowerHalf) | half;
  }

  void compute(Call& call, unsigned lane, Part part) const {
    const Machine& machine = call.process.machine;
    uint64_t slots[kMaxOperands];
    // Vectors and scalars are numbered apart: "sv" takes s[0] and then v(0), "vs" takes v(0) and
    // then s[0].
    for (unsigned slot = 0, v = 0, s = 0; form_.operands[slot]; ++slot)
      slots[slot] = form_.operands[slot] == 'v' ? extract(machine.v(v++)[lane], part) : machine.s[s++];

    Call element(call.process, slots);
    scalar_->serve(element);
    call.vector_result_count = element.result_count;
    for (unsigned i = 0; i < element.result_count; ++i)
      insert(call.vector_results[i][lane], part, element.results[i], element.results_are_float);
  }

  const Routine* scalar_;
  Form form_;
};

// The scalar is looked up at once, so it must be in the library before its vector form is added.
void add_elementwise(Library& library, const std::string& name, const std::string& scalar_name, Form form) {
  const Routine* scalar = library.find(scalar_name);
  if (!scalar) throw std::logic_error(name + " has no scalar routine");
  library.add_served_by(name, Elementwise(*scalar, form));
}

// With its checked form, which computes the same.
void add_routine(Library& library, const std::string& stem, const std::string& scalar, Form form) {
  RegisterSet destroyed{vector_library_scalars(61), registers(0, 7), form.is_packed ? kMaskPair : uint16_t{0}};
  // The pow routines replace both the vector and the mask set, packed or not.
  if (stem.find("pow") != stem.npos) destroyed = {destroyed.scalar, registers(0, 8), registers(2, 7)};
  library.begin_group("qxc", destroyed);

  std::string name = (form.is_packed ? "__packed_vec_" : "__vec_") + stem;
  add_elementwise(library, name, scalar, form);
  add_elementwise(library, name + (stem == "sqrt_m" || stem == "sqrtf_m" ? "_chk_v1" : "_chk"), scalar, form);
}

enum FurtherForms { kSingleForm = 1, kPackedForm = 2 };

// The packed form takes the names as they stand by then: "sin" with both flags gives __vec_sin,
// __vec_sinf and __packed_vec_sinf, the last two over sinf.
void add_family(Library& library, std::string stem, std::string scalar, const char* operands, unsigned forms) {
  add_routine(library, stem, scalar, {operands});
  if (forms & kSingleForm) {
    stem += "f";
    scalar += "f";
    add_routine(library, stem, scalar, {operands});
  }
  if (forms & kPackedForm) add_routine(library, stem, scalar, {operands, false, true});
}

void add_functions(Library& library) {
#define FAMILY(stem, scalar, operands, forms) add_family(library, stem, scalar, operands, forms);
#include "library/vector_math.def"
#undef FAMILY
  // The masked forms share the plain scalar: __vec_sqrt_m applies sqrt where the mask is set.
  for (std::string root : {"sqrt", "sqrtf", "rsqrt", "rsqrtf", "cbrt", "cbrtf"})
    add_routine(library, root + "_m", root, {"v", true});
}

void add_divisions(Library& library) {
  library.begin_group(nullptr);
  // These come first because add_elementwise() below finds them by name.
  library.add("divide", [](double a, double b) { return a / b; });
  library.add("dividef", [](float a, float b) { return a / b; });

  constexpr uint64_t scalars = registers(0, 0) | kAlwaysDestroyed;
  const std::pair<std::string, const char*> divisions[] = {{"fdiv", "vv"}, {"fsdiv", "sv"}, {"fdivs", "vs"}};
  for (const auto& [stem, operands] : divisions) {
    library.begin_group("qxc", {scalars, registers(0, 0) | registers(2, 4)});
    for (const char* precision : {"", "_lp"}) {
      // Masked by kMask, though the name has no "_m" to show it; among the packed forms below,
      // only the one with "_m" reads masks.
      add_elementwise(library, "__vec_" + stem + precision, "divide", {operands, true});
      add_elementwise(library, "__vec_" + stem + "f" + precision, "dividef", {operands, true});
    }
    library.begin_group("qxc", {scalars, registers(0, 0) | registers(2, 5)});
    add_elementwise(library, "__vec_p" + stem + "f", "dividef", {operands, false, true});
    library.begin_group("qxc", {scalars, registers(0, 0) | registers(2, 5), kMaskPair});
    add_elementwise(library, "__vec_p" + stem + "f_m", "dividef", {operands, true, true});
  }
}

}  // namespace

// The scalar routines named in the families must already be in the library, or this throws.
void add_vector_math(Library& library) {
  add_functions(library);
  add_divisions(library);
  library.begin_group("qxc", {vector_library_scalars(60), registers(0, 7)});
  library.add("__vprefetch", [] {});
}

}  // namespace qx
