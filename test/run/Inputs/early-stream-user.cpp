// A unit whose static object writes to the standard streams while it is made and destroyed.
#include <iostream>

struct Early {
  Early() { std::cout << "made before main, in another unit\n"; }
  ~Early() { std::cout << "destroyed after main" << std::endl; }
};

Early early;
