// Which of the machine's resources are free in each cycle of the trace.
#pragma once

struct resource_request;

// Frees everything, then books what the code above has left running, if anything.
void RES_Reset_And_Book(const resource_request* carried);
// The first cycle from `start` on in which the request fits.
int RES_Find_Start_Cycle(const resource_request* request, int start);
void RES_Book_Now(const resource_request* request, int cycle);
