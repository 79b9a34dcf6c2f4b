// Constructors, destructors, virtual calls and pointers to members.
#include <stdio.h>

struct Loud {
  explicit Loud(const char* name) : name(name) { printf("make %s\n", name); }
  Loud(const Loud& other) : name(other.name + 1) { printf("copy %s\n", name); }
  ~Loud() { printf("drop %s\n", name); }
  const char* name;
};

struct Shape {
  virtual ~Shape() { puts("~Shape"); }
  virtual double area() const = 0;
  int sides = 0;
};
struct Named {
  virtual ~Named() {}
  virtual const char* name(int skip) const { return "nameless" + skip; }
};
struct Square : virtual Shape, Named {
  explicit Square(double side) : side(side) { sides = 4; }
  ~Square() override { puts("~Square"); }
  double area() const override { return side * side; }
  const char* name(int skip) const override { return "square" + skip + sides - 4; }
  double side;
};

template <class T>
static T pass(T value) { return value; }
static int once() {
  static Loud local("local");
  static int calls;
  return ++calls;
}

Loud global("global");

int main() {
  Square* square = new Square(1.5);
  Shape* shape = square;
  Named* named = square;
  const char* (Named::*method)(int) const = &Named::name;
  int Shape::*field = &Shape::sides;
  printf("%g %s %s %d\n", shape->area(), named->name(1), (named->*method)(2), shape->*field);
  printf("%d %d\n", dynamic_cast<Named*>(shape) == named, dynamic_cast<Square*>(named) == square);
  delete named;
  puts(pass(Loud("argument")).name);
  delete[] new Loud[2]{Loud("one"), Loud("two")};
  once();
  return once();
}
