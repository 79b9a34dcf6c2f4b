// A lower layer that calls a function of the layer above it: the link succeeds, and the layer test must object.
void service_above();

void service_below() { service_above(); }
