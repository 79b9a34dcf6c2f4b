// Sockets and the look-up of hosts and services, served by the host's calls. Socket addresses are laid out as the
// host's; an address list of getaddrinfo holds pointers, and is copied into the program's heap, one block an entry.

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cerrno>

#include "library/library.h"

namespace qx {
namespace {

static_assert(sizeof(sockaddr) == 16 && sizeof(sockaddr_in) == 16 && sizeof(sockaddr_in6) == 28 &&
                  sizeof(sockaddr_storage) == 128 && sizeof(socklen_t) == 4 && AF_INET6 == 10 &&
                  SOCK_CLOEXEC == 02000000 && SOL_SOCKET == 1 && EAI_SYSTEM == -11 && AI_NUMERICSERV == 0x400,
              "QX's socket records and numbers are the host's");

// QX's struct addrinfo.
struct AddressInfo {
  int flags, family, socket_type, protocol;
  uint32_t address_size;
  Address address, canonical_name, next;
};
static_assert(sizeof(AddressInfo) == 48);

// The socket address that the program gives, of the size that it says.
const sockaddr* given_address(Process& process, Address address, socklen_t size) {
  return address ? reinterpret_cast<const sockaddr*>(process.readable(address, size)) : nullptr;
}

// Calls of the form of accept: the host writes at most *size bytes of the address, and the size it has.
template <class Host>
int with_address_out(Process& process, Address address, Address size_at, Host host) {
  if (!address) return host(nullptr, nullptr);
  socklen_t size = process.memory.load<socklen_t>(size_at);
  const int result = host(reinterpret_cast<sockaddr*>(process.writable(address, size)), &size);
  if (result >= 0) process.memory.store(size_at, size);
  return result;
}

void add_sockets(Library& library) {
  library.add("socket", socket);
  library.add("socketpair", [](Process& p, int domain, int type, int protocol, Address ends) {
    return socketpair(domain, type, protocol, reinterpret_cast<int*>(p.writable(ends, 2 * sizeof(int))));
  });
  library.add("bind", [](Process& p, int file, Address address, socklen_t size) {
    return bind(file, given_address(p, address, size), size);
  });
  library.add("connect", [](Process& p, int file, Address address, socklen_t size) {
    return connect(file, given_address(p, address, size), size);
  });
  library.add("listen", listen);
  library.add("shutdown", shutdown);
  library.add("accept", [](Process& p, int file, Address address, Address size) {
    return with_address_out(p, address, size, [file](sockaddr* out, socklen_t* out_size) {
      return accept(file, out, out_size);
    });
  });
  library.add("getsockname", [](Process& p, int file, Address address, Address size) {
    return with_address_out(p, address, size, [file](sockaddr* out, socklen_t* out_size) {
      return getsockname(file, out, out_size);
    });
  });
  library.add("getpeername", [](Process& p, int file, Address address, Address size) {
    return with_address_out(p, address, size, [file](sockaddr* out, socklen_t* out_size) {
      return getpeername(file, out, out_size);
    });
  });
  library.add("send", [](Process& p, int file, Address buffer, size_t size, int flags) {
    return send(file, p.readable(buffer, size), size, flags);
  });
  library.add("recv", [](Process& p, int file, Address buffer, size_t size, int flags) {
    return recv(file, p.writable(buffer, size), size, flags);
  });
  library.add("sendto", [](Process& p, int file, Address buffer, size_t size, int flags, Address to, socklen_t to_size) {
    return sendto(file, p.readable(buffer, size), size, flags, given_address(p, to, to_size), to_size);
  });
  library.add("recvfrom", [](Process& p, int file, Address buffer, size_t size, int flags, Address from, Address from_size) {
    char* into = p.writable(buffer, size);
    return ssize_t(with_address_out(p, from, from_size, [=](sockaddr* out, socklen_t* out_size) {
      return int(recvfrom(file, into, size, flags, out, out_size));
    }));
  });
  library.add("setsockopt", [](Process& p, int file, int level, int name, Address value, socklen_t size) {
    return setsockopt(file, level, name, value ? p.readable(value, size) : nullptr, size);
  });
  library.add("getsockopt", [](Process& p, int file, int level, int name, Address value, Address size_at) {
    socklen_t size = p.memory.load<socklen_t>(size_at);
    const int result = getsockopt(file, level, name, p.writable(value, size), &size);
    if (result == 0) p.memory.store(size_at, size);
    return result;
  });
}

// One entry of the host's list, with its address and canonical name, in a block of the program's.
Address copy_entry(Process& process, const addrinfo& host) {
  const size_t name_size = host.ai_canonname ? std::strlen(host.ai_canonname) + 1 : 0;
  const Address block = process.heap.allocate(sizeof(AddressInfo) + host.ai_addrlen + name_size);
  if (!block) return 0;
  const Address address = block + sizeof(AddressInfo);
  const Address name = host.ai_canonname ? address + host.ai_addrlen : 0;
  process.write(address, {reinterpret_cast<const char*>(host.ai_addr), host.ai_addrlen});
  if (name) process.write_string(name, host.ai_canonname);
  process.memory.store(block, AddressInfo{host.ai_flags, host.ai_family, host.ai_socktype, host.ai_protocol,
                                          host.ai_addrlen, host.ai_addr ? address : 0, name, 0});
  return block;
}

void free_entries(Process& process, Address entry) {
  while (entry) {
    const Address next = process.memory.load<AddressInfo>(entry).next;
    process.heap.release(entry);
    entry = next;
  }
}

// The hints' pointers must be null, as POSIX has it, so only their numbers are the host's to read.
int look_up(Process& process, Address node, Address service, const AddressInfo* hints, Address list_at) {
  addrinfo host_hints{};
  if (hints) {
    host_hints.ai_flags = hints->flags;
    host_hints.ai_family = hints->family;
    host_hints.ai_socktype = hints->socket_type;
    host_hints.ai_protocol = hints->protocol;
  }
  process.writable(list_at, sizeof(Address));
  addrinfo* found = nullptr;
  const int result = getaddrinfo(node ? process.memory.string(node) : nullptr,
                                 service ? process.memory.string(service) : nullptr, hints ? &host_hints : nullptr,
                                 &found);
  if (result != 0) return result;
  Address first = 0, last = 0;
  for (const addrinfo* entry = found; entry; entry = entry->ai_next) {
    const Address copy = copy_entry(process, *entry);
    if (!copy) {
      freeaddrinfo(found);
      free_entries(process, first);
      return EAI_MEMORY;
    }
    if (last)
      process.memory.store(last + offsetof(AddressInfo, next), copy);
    else
      first = copy;
    last = copy;
  }
  freeaddrinfo(found);
  process.memory.store(list_at, first);
  return 0;
}

int name_of(Process& process, Address address, socklen_t size, Address host, socklen_t host_size, Address service,
            socklen_t service_size, int flags) {
  return getnameinfo(given_address(process, address, size), size, host ? process.writable(host, host_size) : nullptr,
                     host_size, service ? process.writable(service, service_size) : nullptr, service_size, flags);
}

// The size of the binary address of a family, or 0 for one that the host knows not.
size_t address_size(int family) {
  return family == AF_INET ? sizeof(in_addr) : family == AF_INET6 ? sizeof(in6_addr) : 0;
}

void add_look_ups(Library& library) {
  library.add("getaddrinfo", look_up);
  library.add("freeaddrinfo", free_entries);
  library.add("gai_strerror", [](Process& p, int error) { return p.constant(gai_strerror(error)); });
  library.add("getnameinfo", name_of);
  library.add("htons", [](uint16_t value) { return htons(value); });
  library.add("ntohs", [](uint16_t value) { return ntohs(value); });
  library.add("htonl", [](uint32_t value) { return htonl(value); });
  library.add("ntohl", [](uint32_t value) { return ntohl(value); });
  library.add("inet_addr", inet_addr);
  library.add("inet_aton", [](const char* text, in_addr* address) { return inet_aton(text, address); });
  // A record argument comes as the address of a copy.
  library.add("inet_ntoa", [](Process& p, const in_addr* address) { return p.constant(inet_ntoa(*address)); });
  library.add("inet_pton", [](Process& p, int family, const char* text, Address address) {
    unsigned char binary[sizeof(in6_addr)];
    const int result = inet_pton(family, text, binary);
    if (result == 1) p.write(address, {reinterpret_cast<char*>(binary), address_size(family)});
    return result;
  });
  library.add("inet_ntop", [](Process& p, int family, Address address, Address text, socklen_t size) {
    const size_t binary_size = address_size(family);
    const char* binary = binary_size ? p.readable(address, binary_size) : nullptr;
    return inet_ntop(family, binary, p.writable(text, size), size) ? text : Address{0};
  });
}

}  // namespace

void add_network(Library& library) {
  library.begin_group("c");
  add_sockets(library);
  add_look_ups(library);
}

}  // namespace qx
