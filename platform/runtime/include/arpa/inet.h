/* Conversions of internet addresses between text and binary form. */
#pragma once

#include <bits/common.h>
#include <netinet/in.h>

__BEGIN_DECLS

in_addr_t inet_addr(const char* text);
char* inet_ntoa(struct in_addr address);
int inet_aton(const char* text, struct in_addr* address);
int inet_pton(int family, const char* text, void* address);
const char* inet_ntop(int family, const void* address, char* text, socklen_t size);

__END_DECLS
