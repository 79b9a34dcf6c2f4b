#include "cfei/messages.h"
#include "cfei/pragma_orx.h"
#include "cfei/pragma_routing.h"

void install_program_pragmas() {
  register_program_messages();
  kit::a_pragma_handler_table& handlers = kit::pragma_handlers();
  handlers.orx = process_orx_pragma;
  handlers.omp = process_omp_pragma;
  handlers.ivdep = process_ivdep;
  handlers.orx_next_token = process_orx_pragma_next_token;
  handlers.omp_next_token = process_omp_pragma_next_token;
}
