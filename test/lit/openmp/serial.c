// OpenMP directives are checked and recorded but not carried out: through qxc -fopenmp the program runs serially and
// gives the host's answer, at -O0 and at -O2.
// RUN: rm -rf %t && mkdir %t && cd %t
// RUN: qxc -O0 -fopenmp %s -o o0.s 2> o0.err && qx-clang -fsimdgen o0.s -o o0 && qxsim o0
// RUN: FileCheck %s < o0.err
// RUN: qxc -O2 -fopenmp %s -o o2.s 2> /dev/null && qx-clang -fsimdgen o2.s -o o2 && qxsim o2

int a[64];
static int counter;
#pragma omp threadprivate(counter)

int main(void) {
  int sum = 0, i;
#pragma omp parallel for schedule(static, 4) lastprivate(i)
  for (i = 0; i < 64; i++) a[i] = i * 3;
#pragma omp parallel for reduction(+: sum)
  for (int k = 0; k < 64; k++) sum += a[k];
#pragma omp parallel shared(sum)
  {
// CHECK: serial.c:[[@LINE+1]]:20: warning #3163: "update" has no effect
#pragma omp atomic update
    counter += i;
  }
#pragma omp simd
  for (int k = 0; k < 64; k++) a[k] += 1;
  // The task has a copy of its own of sum, as a local of the routine that no parallel region shares.
#pragma omp task if(task: sum > 0)
  sum += counter;
  return sum == 6048 && a[63] == 190 && counter == 64 ? 0 : 1;
}
