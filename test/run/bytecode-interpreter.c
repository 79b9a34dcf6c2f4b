// A small stack machine: a switch over opcodes in a dispatch loop, with jumps, calls and checked arithmetic.

#include <stdint.h>
#include <stdio.h>

// Programs are flat arrays of `int32_t` in which an opcode is followed by its operand, if it has
// one, and jump targets are indices into the same array. `run` fetches, advances `pc` and
// switches, keeping operands on the stack of a `Machine`, variables in its `mem` and return
// addresses in `calls`. `main` feeds it three longer programs that loop and then short ones that
// end in a fault or wrap.
enum Op { PUSH, ADD, SUB, MUL, DIV, MOD, DUP, SWAP, DROP, JMP, JZ, JLT, LOAD, STORE, CALL, RET, PRINT, HALT, NEG, SHL };

// `sp` and `depth` are the numbers of entries in use, so each indexes the next free slot and the
// top lies one below it.
typedef struct {
  int32_t stack[64];
  int sp;
  int32_t mem[16];
  int calls[16];
  int depth;
  long steps;
} Machine;

// Runs until HALT; a negative result is the fault that stopped it.
static int run(Machine* m, const int32_t* code, int pc, long limit) {
  // Only the counters are reset; `mem` keeps what the previous program left there, so a program
  // has to store its starting values before it loads them.
  m->sp = 0;
  m->depth = 0;
  m->steps = 0;
  for (;;) {
    // The count goes up before the test, so a program that is cut off leaves `steps` at `limit` +
    // 1.
    if (++m->steps > limit) return -1;
    int32_t a, b;
    switch ((enum Op)code[pc++]) {
      case PUSH: m->stack[m->sp++] = code[pc++]; break;
      case ADD:
        // The right operand was pushed last and so comes off first; the order matters for SUB,
        // DIV, MOD and JLT.
        b = m->stack[--m->sp];
        a = m->stack[--m->sp];
        // The sum is made in unsigned arithmetic because signed overflow is undefined: INT32_MAX +
        // 1 becomes INT32_MIN.
        m->stack[m->sp++] = (int32_t)((uint32_t)a + (uint32_t)b);
        break;
      case SUB:
        b = m->stack[--m->sp];
        a = m->stack[--m->sp];
        m->stack[m->sp++] = (int32_t)((uint32_t)a - (uint32_t)b);
        break;
      case MUL:
        b = m->stack[--m->sp];
        a = m->stack[--m->sp];
        m->stack[m->sp++] = (int32_t)((uint32_t)a * (uint32_t)b);
        break;
      case DIV:
      case MOD:
        b = m->stack[--m->sp];
        a = m->stack[--m->sp];
        // Both cases are undefined in C, the second because the quotient 2147483648 does not fit;
        // they must be caught before the division and before MOD too.
        if (b == 0 || (a == INT32_MIN && b == -1)) return -2;
        // `pc` has already moved past the opcode, so `code[pc - 1]` is the one being executed.
        m->stack[m->sp++] = code[pc - 1] == DIV ? a / b : a % b;
        break;
      case DUP:
        m->stack[m->sp] = m->stack[m->sp - 1];
        m->sp++;
        break;
      case SWAP:
        a = m->stack[m->sp - 1];
        m->stack[m->sp - 1] = m->stack[m->sp - 2];
        m->stack[m->sp - 2] = a;
        break;
      case DROP: m->sp--; break;
      case JMP: pc = code[pc]; break;
      case JZ:
        a = m->stack[--m->sp];
        // `pc` stands on the operand here: a taken jump loads it, and one that is not taken has to
        // step over it.
        pc = a == 0 ? code[pc] : pc + 1;
        break;
      case JLT:
        b = m->stack[--m->sp];
        a = m->stack[--m->sp];
        pc = a < b ? code[pc] : pc + 1;
        break;
      case LOAD: m->stack[m->sp++] = m->mem[code[pc++]]; break;
      case STORE: m->mem[code[pc++]] = m->stack[--m->sp]; break;
      case CALL:
        // The return address is the index after CALL's operand; CALL at 17 saves 19.
        m->calls[m->depth++] = pc + 1;
        pc = code[pc];
        break;
      case RET:
        if (m->depth == 0) return -3;
        pc = m->calls[--m->depth];
        break;
      case PRINT: printf("  out %d\n", m->stack[--m->sp]); break;
      case HALT: return m->sp > 0 ? m->stack[m->sp - 1] : 0;
      // Subtracting from an unsigned zero keeps INT32_MIN defined, which negates to itself.
      case NEG: m->stack[m->sp - 1] = (int32_t)(0u - (uint32_t)m->stack[m->sp - 1]); break;
      case SHL:
        b = m->stack[--m->sp];
        // The mask keeps the count within 0 to 31, since a shift by 32 or more would be undefined.
        m->stack[m->sp - 1] = (int32_t)((uint32_t)m->stack[m->sp - 1] << (b & 31));
        break;
      default: return -4;
    }
  }
}

int main(void) {
  // Sum of i*i for i < 100, kept in mem[0], counter in mem[1].
  const int32_t squares[] = {PUSH,          0, STORE, 0,   PUSH, 0,     STORE, 1,
                             /* 8 */ LOAD,  1, PUSH,  100, JLT,  17,    LOAD,  0,     HALT,
                             /* 17 */ LOAD, 1, DUP,   MUL, LOAD, 0,     ADD,   STORE, 0,
                             LOAD,          1, PUSH,  1,   ADD,  STORE, 1,     JMP,   8};
  // One machine serves every program in turn.
  Machine m;
  printf("squares %d steps %ld\n", run(&m, squares, 0, 100000), m.steps);

  // Factorial by a called routine, printing each step: 12! fits, 13! wraps.
  const int32_t fact[] = {PUSH,         1, STORE, 0,  PUSH, 1,  STORE, 1,
                          /* 8 */ LOAD, 1, PUSH,  14, JLT,  15, LOAD,  0, HALT,
                          /* 17 would be past */};
  (void)fact;
  // The routine at 22 multiplies `mem[0]` by the counter in `mem[1]`, and duplicates the product
  // because PRINT takes one copy off the stack. The loop ends when the counter reaches 14, leaving
  // 13! modulo 2^32, which is 1932053504.
  const int32_t fact2[] = {PUSH,          1,  STORE, 0,  PUSH, 1,     STORE, 1,
                           /* 8 */ LOAD,  1,  PUSH,  14, JLT,  17,    LOAD,  0,     HALT,
                           /* 17 */ CALL, 22, JMP,   8,  HALT,
                           /* 22 */ LOAD, 0,  LOAD,  1,  MUL,  DUP,   PRINT, STORE, 0,
                           LOAD,          1,  PUSH,  1,  ADD,  STORE, 1,     RET};
  printf("factorial %d steps %ld\n", run(&m, fact2, 0, 100000), m.steps);

  // Collatz lengths for 1..30, summed.
  const int32_t collatz[] = {/* 0 */ PUSH,  0,    STORE, 2,  // total
                             /* 4 */ PUSH,  1,    STORE, 0,  // n
                             /* 8 */ LOAD,  0,    PUSH,  31, JLT, 17,    LOAD, 2,   HALT,
                             /* 17 */ LOAD, 0,    STORE, 1,
                             /* 21 */ LOAD, 1,    PUSH,  1,  SUB, JZ,    60,
                             /* 28 */ LOAD, 1,    PUSH,  2,  MOD, JZ,    50,
                             /* 35 */ LOAD, 1,    PUSH,  3,  MUL, PUSH,  1,    ADD, STORE, 1,    JMP, 70,
                             /* 47 */ HALT, HALT, HALT,
                             /* 50 */ LOAD, 1,    PUSH,  2,  DIV, STORE, 1,    JMP, 70,    HALT,
                             /* 60 */ LOAD, 0,    PUSH,  1,  ADD, STORE, 0,    JMP, 8,     HALT,
                             /* 70 */ LOAD, 2,    PUSH,  1,  ADD, STORE, 2,    JMP, 21};
  // `mem[0]` holds n, `mem[1]` the value being halved or tripled and `mem[2]` the total; n = 3
  // adds 7. The HALTs after the jumps are not reached and only pad the blocks to their round
  // indices.
  printf("collatz %d steps %ld\n", run(&m, collatz, 0, 1000000), m.steps);

  const int32_t divide_by_zero[] = {PUSH, 7, PUSH, 0, DIV, HALT};
  printf("zero %d\n", run(&m, divide_by_zero, 0, 100));
  const int32_t overflow[] = {PUSH, INT32_MIN, PUSH, -1, DIV, HALT};
  printf("overflow %d\n", run(&m, overflow, 0, 100));
  // INT32_MAX + 1 wraps to INT32_MIN, the shift by 3 drops its only set bit, and negating 0 leaves
  // 0.
  const int32_t wraps[] = {PUSH, INT32_MAX, PUSH, 1, ADD, PUSH, 3, SHL, NEG, HALT};
  printf("wraps %d\n", run(&m, wraps, 0, 100));
  const int32_t spin[] = {JMP, 0};
  printf("spin %d steps %ld\n", run(&m, spin, 0, 5000), m.steps);
  const int32_t bad[] = {PUSH, 1, 99};
  printf("bad %d\n", run(&m, bad, 0, 100));
  const int32_t stray_ret[] = {RET};
  printf("ret %d\n", run(&m, stray_ret, 0, 100));
  return 0;
}
