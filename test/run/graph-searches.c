// Breadth-first search with a queue and shortest paths with a binary heap on a generated graph.

#include <stdint.h>
#include <stdio.h>

// Builds one directed graph and searches it twice from node 0, by edge count and by weight, then
// prints summaries of both results. Edges sit in parallel arrays and form a linked list per source
// node, which both searches walk from head[] until a negative index. The heads must therefore be
// set to -1 before the first edge is added, since 0 is a valid edge index.
enum { NODES = 300, EDGES = 1500, INF = 0x7fffffff };

static int head[NODES], next_edge[EDGES], to[EDGES], weight[EDGES], edge_count;

// Prepends, so a node's newest edge is visited first.
static void add_edge(int a, int b, int w) {
  to[edge_count] = b;
  weight[edge_count] = w;
  next_edge[edge_count] = head[a];
  head[a] = edge_count++;
}

// A node is queued only while its level is negative and gets its level at once, so it enters at
// most once and NODES slots suffice without wrapping.
static int queue[NODES], level[NODES];

// Returns how many nodes were reached; level[] is -1 for the others.
static int bfs(int start) {
  for (int i = 0; i < NODES; i++) level[i] = -1;
  int front = 0, back = 0;
  queue[back++] = start;
  level[start] = 0;
  while (front < back) {
    int v = queue[front++];
    for (int e = head[v]; e >= 0; e = next_edge[e])
      if (level[to[e]] < 0) {
        level[to[e]] = level[v] + 1;
        queue[back++] = to[e];
      }
  }
  return back;
}

typedef struct {
  int dist, node;
} Entry;

// Only strict improvements are pushed, so a node's entries differ in distance and just one of them
// gets its edges scanned. That bounds the pushes to one per edge plus the start.
static Entry heap[EDGES + 1];
static int heap_size;

static void heap_push(int dist, int node) {
  int i = heap_size++;
  while (i > 0) {
    int parent = (i - 1) / 2;
    // Ties go to the smaller node number, which makes the pop order independent of the heap's
    // layout.
    if (heap[parent].dist < dist || (heap[parent].dist == dist && heap[parent].node <= node)) break;
    heap[i] = heap[parent];
    i = parent;
  }
  heap[i].dist = dist;
  heap[i].node = node;
}

// Needs a non-empty heap. The last entry is held aside while smaller children move up into the
// hole; when it was the only entry, the loop ends at once and it is written back to slot 0.
static Entry heap_pop(void) {
  Entry top = heap[0], last = heap[--heap_size];
  int i = 0;
  for (;;) {
    int child = 2 * i + 1;
    if (child >= heap_size) break;
    if (child + 1 < heap_size &&
        (heap[child + 1].dist < heap[child].dist ||
         (heap[child + 1].dist == heap[child].dist && heap[child + 1].node < heap[child].node)))
      child++;
    if (last.dist < heap[child].dist || (last.dist == heap[child].dist && last.node <= heap[child].node)) break;
    heap[i] = heap[child];
    i = child;
  }
  heap[i] = last;
  return top;
}

static int dist[NODES], prev_node[NODES];

static void dijkstra(int start) {
  for (int i = 0; i < NODES; i++) dist[i] = INF, prev_node[i] = -1;
  dist[start] = 0;
  heap_size = 0;
  heap_push(0, start);
  while (heap_size > 0) {
    Entry e = heap_pop();
    // Shorter paths are pushed again instead of updating the old entry, so an outdated entry is
    // dropped here.
    if (e.dist > dist[e.node]) continue;
    for (int k = head[e.node]; k >= 0; k = next_edge[k]) {
      int nd = e.dist + weight[k];
      if (nd < dist[to[k]]) {
        dist[to[k]] = nd;
        prev_node[to[k]] = e.node;
        heap_push(nd, to[k]);
      }
    }
  }
}

int main(void) {
  for (int i = 0; i < NODES; i++) head[i] = -1;
  uint64_t s = 0x9e3779b97f4a7c15ull;
  // A ring keeps most nodes reachable; random chords make it interesting; the last ten nodes stay apart.
  for (int i = 0; i < NODES - 10; i++) add_edge(i, (i + 1) % (NODES - 10), 50);
  while (edge_count < EDGES) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    int a = (int)((s >> 33) % (NODES - 10)), b = (int)((s >> 13) % (NODES - 10));
    add_edge(a, b, 1 + (int)((s >> 50) % 40));
  }

  int reached = bfs(0);
  int deepest = 0, histogram[64] = {0};
  for (int i = 0; i < NODES; i++)
    if (level[i] >= 0) {
      histogram[level[i]]++;
      if (level[i] > deepest) deepest = level[i];
    }
  printf("bfs reached %d deepest %d\n", reached, deepest);
  for (int d = 0; d <= deepest; d++) printf(" level %d: %d\n", d, histogram[d]);

  dijkstra(0);
  long long total = 0;
  int unreachable = 0, far = 0;
  for (int i = 0; i < NODES; i++) {
    if (dist[i] == INF) {
      unreachable++;
      continue;
    }
    total += dist[i];
    if (dist[i] > dist[far]) far = i;
  }
  printf("dijkstra total %lld unreachable %d farthest %d at %d\n", total, unreachable, far, dist[far]);
  printf("path:");
  int hops = 0;
  for (int v = far; v >= 0 && hops < 50; v = prev_node[v], hops++) printf(" %d", v);
  printf("\n");
  // The last t is 1 + 8 * 37 = 297, one of the ten nodes without edges, so it prints -1.
  for (int t = 1; t < NODES; t += 37) printf("dist %d %d\n", t, dist[t] == INF ? -1 : dist[t]);
  return 0;
}
