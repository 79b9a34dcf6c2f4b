// The layer above, which uses the one below.
void service_below();

void service_above() {}

void phase_above() {}

void entry() { service_below(); }
