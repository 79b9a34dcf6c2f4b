// Copies that are meant to happen at one instant, and the sequence of ordinary copies that has the same effect.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

struct POSITION;
struct VALUE;

namespace simdgen {

class ILBuilder;

namespace ilgen {

class ILGenFunction;

class ParallelCopy {
 public:
  // One copy of the sequence, stamped with the source position of the statement that it becomes.
  class Copy {
   public:
    Copy(VALUE* dest, VALUE* source) : Dest(dest), Source(source) {}
    VALUE* getDest() const { return Dest; }
    VALUE* getSource() const { return Source; }
    POSITION* getPosition() const;
    void setPosition(POSITION* position) { Position = position; }

   private:
    POSITION* Position = nullptr;
    VALUE* Dest;
    VALUE* Source;
  };

  // Told of each copy as soon as it joins the sequence.
  class Listener {
   public:
    virtual ~Listener() = default;
    virtual void updateSeq(Copy& copy) = 0;
    virtual void updateSpill(Copy& copy) = 0;  // a copy into a new temporary that breaks a cycle
  };

  // The copies of one place in the function: spill temporaries come from its builder.
  ParallelCopy(ILGenFunction& F, Listener* listener);
  // Copies apart from any function, whose spill temporaries are made directly.
  explicit ParallelCopy(Listener* listener = nullptr) : Builder(nullptr), Observer(listener) {}

  // Each destination once.
  void addCopy(VALUE* dest, VALUE* source);
  bool empty() const { return DestSrcList.empty(); }

  // Each destination is written once. A cycle costs one more copy, into a new temporary. Among copies that do not
  // depend on each other, the last destination comes first.
  void sequentialize();
  const std::vector<std::unique_ptr<Copy>>& getSequence() const { return Seq; }
  // At the builder's insertion point; a copy of a value to itself makes no statement.
  void emit(ILBuilder& builder);

  std::string getString() const;
  void print(unsigned indent) const;  // on the debug stream, without a line end

 private:
  // Destinations are temporaries; their numbers keep the order the same from run to run.
  struct ByTempNumber {
    bool operator()(const VALUE* a, const VALUE* b) const;
  };

  VALUE* createSpill(VALUE* like) const;

  std::map<VALUE*, VALUE*, ByTempNumber> DestSrcList;
  ILBuilder* Builder;
  Listener* Observer;
  std::vector<std::unique_ptr<Copy>> Seq;
};

}  // namespace ilgen
}  // namespace simdgen
