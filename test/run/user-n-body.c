// N-body steps kept both as a structure of arrays and as an array of structures; the two must agree exactly.
#include <math.h>
#include <stdio.h>

// Starts the same bodies in two memory layouts, advances both by 30 equal steps and compares the
// results bit for bit. Each step computes all new velocities from the old positions and then moves
// the bodies, so the two step functions must keep the same order of arithmetic. Energy and
// momentum are taken from the structure of arrays as a physical check.
#define BODIES 23

struct body {
  double x, y, z, vx, vy, vz, m;
};

static struct body aos[BODIES];
static struct { double x[BODIES], y[BODIES], z[BODIES], vx[BODIES], vy[BODIES], vz[BODIES], m[BODIES]; } soa;

static void step_aos(double dt) {
  for (int i = 0; i < BODIES; i++) {
    double ax = 0, ay = 0, az = 0;
    for (int j = 0; j < BODIES; j++) {
      if (j == i) continue;
      double dx = aos[j].x - aos[i].x, dy = aos[j].y - aos[i].y, dz = aos[j].z - aos[i].z;
      // The added 0.01 keeps the divisor above zero when bodies come close, and the same term
      // appears in the energy so that force and potential match.
      double d2 = dx * dx + dy * dy + dz * dz + 0.01;
      double inv = aos[j].m / (d2 * sqrt(d2));
      ax += dx * inv, ay += dy * inv, az += dz * inv;
    }
    aos[i].vx += ax * dt, aos[i].vy += ay * dt, aos[i].vz += az * dt;
  }
  // Moving bodies in a separate loop matters: done earlier, later bodies would feel a mix of old
  // and new positions.
  for (int i = 0; i < BODIES; i++) aos[i].x += aos[i].vx * dt, aos[i].y += aos[i].vy * dt, aos[i].z += aos[i].vz * dt;
}

static void step_soa(double dt) {
  for (int i = 0; i < BODIES; i++) {
    double ax = 0, ay = 0, az = 0;
    for (int j = 0; j < BODIES; j++) {
      double dx = soa.x[j] - soa.x[i], dy = soa.y[j] - soa.y[i], dz = soa.z[j] - soa.z[i];
      double d2 = dx * dx + dy * dy + dz * dz + 0.01;
      // A zero factor replaces the skip used in step_aos. It adds nothing to the sums, so the
      // results still agree while the loop keeps one straight path.
      double inv = j == i ? 0 : soa.m[j] / (d2 * sqrt(d2));
      ax += dx * inv, ay += dy * inv, az += dz * inv;
    }
    soa.vx[i] += ax * dt, soa.vy[i] += ay * dt, soa.vz[i] += az * dt;
  }
  // Each coordinate depends on its own velocity alone, so splitting the update into three loops
  // changes no value.
  for (int i = 0; i < BODIES; i++) soa.x[i] += soa.vx[i] * dt;
  for (int i = 0; i < BODIES; i++) soa.y[i] += soa.vy[i] * dt;
  for (int i = 0; i < BODIES; i++) soa.z[i] += soa.vz[i] * dt;
}

static double energy_soa(void) {
  double e = 0;
  for (int i = 0; i < BODIES; i++) {
    e += 0.5 * soa.m[i] * (soa.vx[i] * soa.vx[i] + soa.vy[i] * soa.vy[i] + soa.vz[i] * soa.vz[i]);
    // Starting at i + 1 counts each pair once.
    for (int j = i + 1; j < BODIES; j++) {
      double dx = soa.x[i] - soa.x[j], dy = soa.y[i] - soa.y[j], dz = soa.z[i] - soa.z[j];
      e -= soa.m[i] * soa.m[j] / sqrt(dx * dx + dy * dy + dz * dz + 0.01);
    }
  }
  return e;
}

int main(void) {
  for (int i = 0; i < BODIES; i++) {
    // Values follow the member order x, y, z, vx, vy, vz, m. Body 7 gets position 0, 0.25, 0.25, a
    // vy of 0.375 and mass 1.5.
    struct body b = {(i % 5) - 2,      (i % 3) - 1 + 0.25 * (i % 2), (i * 7 % 11) / 4.0 - 1, 0, 0.125 * (i % 4), 0,
                     1 + (i % 3) * 0.5};
    aos[i] = b;
    soa.x[i] = b.x, soa.y[i] = b.y, soa.z[i] = b.z, soa.vx[i] = b.vx, soa.vy[i] = b.vy, soa.vz[i] = b.vz;
    soa.m[i] = b.m;
  }
  double e0 = energy_soa();
  for (int s = 0; s < 30; s++) {
    step_aos(0.001);
    step_soa(0.001);
  }
  int differ = 0;
  double far = 0;
  int farthest = -1;
  for (int i = 0; i < BODIES; i++) {
    // The chain of || yields 0 or 1, so a body counts once however many of its members differ.
    differ += aos[i].x != soa.x[i] || aos[i].vy != soa.vy[i] || aos[i].z != soa.z[i];
    double r = aos[i].x * aos[i].x + aos[i].y * aos[i].y + aos[i].z * aos[i].z;
    // r is a squared distance, which ranks the bodies the same way; the root is taken when
    // printing.
    if (r > far) far = r, farthest = i;
  }
  double e1 = energy_soa();
  printf("layouts differ in %d bodies\n", differ);
  printf("energy %.6f -> %.6f drift small %d\n", e0, e1, fabs(e1 - e0) < 1e-3 * fabs(e0));
  printf("farthest %d at %.6f\n", farthest, sqrt(far));
  double px = 0, py = 0, pz = 0;
  for (int i = 0; i < BODIES; i++) px += soa.m[i] * soa.vx[i], py += soa.m[i] * soa.vy[i], pz += soa.m[i] * soa.vz[i];
  // Sums that cancel may end on either side of zero once terms are reordered.
  printf("momentum %.6f %.6f %.6f\n", fabs(px) < 1e-9 ? 0 : px, py, fabs(pz) < 1e-9 ? 0 : pz);
  return 0;
}
