// Constructors, destructors, virtual calls, pointers to members, and the types that typeid gives, down to those of
// the descriptions themselves.
#include <stdio.h>

#include <typeinfo>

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

// A description of a type is an object of a class of its own kind, which typeid finds through its virtual table.
template <class T>
static void describe(const T& value) {
  printf("%s is described by %s\n", typeid(value).name(), typeid(typeid(value)).name());
}

static void descriptions(const Shape& shape) {
  describe(1);
  describe(&shape);
  describe(shape);
  describe(global);
  describe(descriptions);
  describe(&Shape::sides);
  const std::type_info& of_int = typeid(int);
  printf("%s, %d %d\n", typeid(std::type_info).name(), typeid(of_int) == typeid(typeid(long)),
         typeid(typeid(global)) == typeid(typeid(shape)));
}

int main() {
  Square* square = new Square(1.5);
  descriptions(*square);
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
