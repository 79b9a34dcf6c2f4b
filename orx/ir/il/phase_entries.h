// Declares the functions of one layer's rows of phases.def, and their records. A layer's header of phases defines
// PHASE_ENTRIES_<layer>(...) as its arguments, for its own layer alone, and includes this after the headers of the
// layers below it; the rows of every other layer come to nothing. As each layer finds only the headers of those below
// it, a phase, reset or analysis that a lower layer names does not compile, and one declared there by hand does not
// pass the layer-calls test.
//
// No include guard: it is read once for each layer.

#ifndef PHASE_ENTRIES_ir
#define PHASE_ENTRIES_ir(...)
#endif
#ifndef PHASE_ENTRIES_optimize
#define PHASE_ENTRIES_optimize(...)
#endif
#ifndef PHASE_ENTRIES_vectorize
#define PHASE_ENTRIES_vectorize(...)
#endif
#ifndef PHASE_ENTRIES_expand
#define PHASE_ENTRIES_expand(...)
#endif
#ifndef PHASE_ENTRIES_emit
#define PHASE_ENTRIES_emit(...)
#endif
#ifndef PHASE_ENTRIES_pipeline
#define PHASE_ENTRIES_pipeline(...)
#endif

#define RESET(name, per_routine, layer) \
  PHASE_ENTRIES_##layer(void name(); inline constexpr phase_reset_record RESET_##name{reset_id::name, #name, name};)
#define DESTROY(name, layer) \
  PHASE_ENTRIES_##layer(void name(); inline constexpr phase_destroy_record DESTROY_##name{#name, name};)
#define INFO(name, reset, destroy, layer)                                                                \
  PHASE_ENTRIES_##layer(void name(); inline constexpr phase_info INFO_##name{info_id::name, #name, name, \
                                                                             RESET_##reset, DESTROY_##destroy};)
#define PHASE(name, reset, layer) \
  PHASE_ENTRIES_##layer(void name(); inline constexpr phase_record PHASE_##name{#name, name, RESET_##reset};)
#include "il/phases.def"

#undef PHASE_ENTRIES_ir
#undef PHASE_ENTRIES_optimize
#undef PHASE_ENTRIES_vectorize
#undef PHASE_ENTRIES_expand
#undef PHASE_ENTRIES_emit
#undef PHASE_ENTRIES_pipeline
