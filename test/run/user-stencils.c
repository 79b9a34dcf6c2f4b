// Stencils: explicit 2-D heat flow with fixed edges and a 3-D seven-point operator with mirrored boundaries.
#include <stdio.h>

// Advances a heat grid by alternating between two time levels, then applies a neighbour operator
// to cubes of growing size and prints weighted sums. Each heat step reads one level and writes the
// other, so no cell sees a value already updated in that step. The cube part runs the mirrored
// version over every cell and then repeats the inner cells without boundary handling.
#define NX 34
#define NY 27
#define NZ 11

static float grid[2][NY][NX];
static double cube[NZ][NZ][NZ], out[NZ][NZ][NZ];

// The edges of the target level are left alone, so both levels must hold the same fixed edges
// before the first step.
static void heat_step(int from, int to) {
  for (int y = 1; y < NY - 1; y++)
    for (int x = 1; x < NX - 1; x++)
      grid[to][y][x] = grid[from][y][x] + 0.125f * (grid[from][y - 1][x] + grid[from][y + 1][x] + grid[from][y][x - 1] +
                                                    grid[from][y][x + 1] - 4 * grid[from][y][x]);
}

// Reflection is about the edge cell, which is not repeated: for n = 5, -1 maps to 1 and 5 maps to
// 3. It handles a single step outside, with n at least 2.
static int mirror(int i, int n) { return i < 0 ? -i : i >= n ? 2 * n - 2 - i : i; }

static void seven_point(int n) {
  for (int z = 0; z < n; z++)
    for (int y = 0; y < n; y++)
      for (int x = 0; x < n; x++) {
        double c = cube[z][y][x];
        double s = cube[mirror(z - 1, n)][y][x] + cube[mirror(z + 1, n)][y][x] + cube[z][mirror(y - 1, n)][x] +
                   cube[z][mirror(y + 1, n)][x] + cube[z][y][mirror(x - 1, n)] + cube[z][y][mirror(x + 1, n)];
        out[z][y][x] = s - 6 * c;
      }
}

// The interior alone, where the compiler may vectorise without the boundary tests.
static void seven_point_interior(int n) {
  for (int z = 1; z < n - 1; z++)
    for (int y = 1; y < n - 1; y++)
      for (int x = 1; x < n - 1; x++)
        out[z][y][x] = cube[z - 1][y][x] + cube[z + 1][y][x] + cube[z][y - 1][x] + cube[z][y + 1][x] +
                       cube[z][y][x - 1] + cube[z][y][x + 1] - 6 * cube[z][y][x];
}

int main(void) {
  for (int y = 0; y < NY; y++)
    for (int x = 0; x < NX; x++) grid[0][y][x] = grid[1][y][x] = (x == 0 || y == NY - 1) ? 64.0f : 0.0f;
  // The hot cell is in both levels, but the first step overwrites the second copy: it becomes 256
  // and each neighbour 64.
  grid[0][NY / 2][NX / 2] = grid[1][NY / 2][NX / 2] = 512.0f;
  int cur = 0;
  for (int step = 0; step < 40; step++) {
    heat_step(cur, 1 - cur);
    cur = 1 - cur;
    if (step % 10 == 9) {
      double total = 0;
      float hottest = 0;
      int hx = -1, hy = -1;
      for (int y = 1; y < NY - 1; y++)
        for (int x = 1; x < NX - 1; x++) {
          total += grid[cur][y][x];
          // The strict test keeps the first of equal cells in row order.
          if (grid[cur][y][x] > hottest) hottest = grid[cur][y][x], hx = x, hy = y;
        }
      printf("heat step %d total %.3f hottest %.3f at %d,%d\n", step + 1, total, hottest, hx, hy);
    }
  }

  // Sizes are 3, 7 and 11, the last filling the arrays completely.
  for (int n = 3; n <= NZ; n += 4) {
    for (int z = 0; z < n; z++)
      for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) cube[z][y][x] = (z * 7 + y * 3 + x) % 5 - 2 + (x == y ? 0.5 : 0);
    seven_point(n);
    double s = 0, boundary = 0;
    for (int z = 0; z < n; z++)
      for (int y = 0; y < n; y++)
        for (int x = 0; x < n; x++) {
          s += out[z][y][x] * (x + 1);
          // Three of the six faces are summed, and a cell on a shared edge counts once.
          if (z == 0 || y == 0 || x == n - 1) boundary += out[z][y][x];
        }
    seven_point_interior(n);
    double inner = 0;
    for (int z = 1; z < n - 1; z++)
      for (int y = 1; y < n - 1; y++)
        for (int x = 1; x < n - 1; x++) inner += out[z][y][x] * (z - y);
    printf("cube %d weighted %.2f boundary %.2f inner %.2f\n", n, s, boundary, inner);
  }
  return 0;
}
