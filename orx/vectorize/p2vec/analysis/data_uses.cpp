// Whether a memory operation reads a temp only to describe a subscript.
#include "p2vec/analysis/data_uses.h"

#include "p2vec/records/queries.h"
#include "tdu/tdu.h"

// A store's address is as much its operand as the value that it stores: the piece that stores needs it.
bool STAT_Uses_As_Data(const STAT* stat, const VALUE* temp) {
  return OPER_Is_Memref(stat->oper) && !VEC_Reads_As_Operand(stat->oper, temp);
}
