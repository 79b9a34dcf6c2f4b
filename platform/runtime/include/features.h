// Which C library this is, for headers that ask. It is neither of the usual ones, and names no version.
#pragma once
