// The lines that the listing shows of each routine, and by which it keeps the routine's diagnostics: every line from
// the routine's header to its last, taken from the source-line table and from the routine's file.
#pragma once

#include "kit/il.h"
#include "report/listing.h"

// Made from the source-line table, which must have been built; empty when that table is.
report_source CFEI_Listing_Source();

// The routine's source file and its first and last line in the table that CFEI_Listing_Source made last. A routine
// without lines there has none in the listing (first and last -1). `name` must outlive the result.
report_routine CFEI_Listing_Routine(const kit::a_routine* routine, const char* name);

// The statements of a routine's body, each with its place and its line in the source-line table, for
// REPORT_Statement_Table.
report_statement CFEI_Listing_Statements(kit::a_statement* body);
