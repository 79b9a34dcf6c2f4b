#pragma once

// The readable form of a mangled name, with any "$..." suffix kept; any other name, null too, comes back as it is.
// The result is valid until the next call.
const char* CFEI_Demangle_Name(const char* name);
