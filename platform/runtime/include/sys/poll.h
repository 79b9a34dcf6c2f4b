/* The same as <poll.h>. */
#pragma once

#include <poll.h>
