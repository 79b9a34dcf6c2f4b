/* Sockets, which the host's calls serve: the records and numbers are the host's. */
#pragma once

#include <bits/common.h>
#include <sys/types.h>
#include <sys/uio.h>

/* Declares the socket calls with their address records and constants. A server goes through
   socket, bind, listen and accept, a client through socket and connect; both then send and
   receive. Addresses pass as struct sockaddr pointers, whose leading family field tells which
   concrete record is behind them. */
__BEGIN_DECLS

typedef unsigned socklen_t;
typedef unsigned short sa_family_t;

struct sockaddr {
  sa_family_t sa_family;
  char sa_data[14];
};

/* Large enough for an address of any family. With an eight-byte long it takes 2 + 118 + 8 = 128
   bytes, and the last member forces the alignment that concrete records may need. */
struct sockaddr_storage {
  sa_family_t ss_family;
  char __ss_padding[118];
  unsigned long __ss_align;
};

#define AF_UNSPEC 0
#define AF_UNIX 1
#define AF_LOCAL AF_UNIX
#define AF_INET 2
#define AF_INET6 10
#define PF_UNSPEC AF_UNSPEC
#define PF_UNIX AF_UNIX
#define PF_LOCAL AF_LOCAL
#define PF_INET AF_INET
#define PF_INET6 AF_INET6

#define SOCK_STREAM 1
#define SOCK_DGRAM 2
#define SOCK_RAW 3
#define SOCK_SEQPACKET 5
/* This flag and the next are or'ed into the type argument of socket; they are octal, clear of the
   small type numbers. */
#define SOCK_NONBLOCK 04000
#define SOCK_CLOEXEC 02000000

#define SOL_SOCKET 1
#define SO_DEBUG 1
#define SO_REUSEADDR 2
#define SO_TYPE 3
#define SO_ERROR 4
#define SO_DONTROUTE 5
#define SO_BROADCAST 6
#define SO_SNDBUF 7
#define SO_RCVBUF 8
#define SO_KEEPALIVE 9
#define SO_OOBINLINE 10
#define SO_LINGER 13
#define SO_REUSEPORT 15
#define SO_RCVLOWAT 18
#define SO_SNDLOWAT 19
#define SO_ACCEPTCONN 30

struct linger {
  int l_onoff;
  int l_linger;
};

#define SOMAXCONN 4096

#define MSG_OOB 1
#define MSG_PEEK 2
#define MSG_DONTROUTE 4
#define MSG_TRUNC 0x20
#define MSG_DONTWAIT 0x40
#define MSG_EOR 0x80
#define MSG_WAITALL 0x100
/* Makes a send to a closed stream fail with EPIPE without raising SIGPIPE. */
#define MSG_NOSIGNAL 0x4000

#define SHUT_RD 0
#define SHUT_WR 1
#define SHUT_RDWR 2

int socket(int domain, int type, int protocol);
int socketpair(int domain, int type, int protocol, int ends[2]);
int bind(int socket, const struct sockaddr* address, socklen_t size);
int connect(int socket, const struct sockaddr* address, socklen_t size);
int listen(int socket, int backlog);
/* size goes in as the room at address and comes back as the address's real length, so reset it
   before each call. */
int accept(int socket, struct sockaddr* address, socklen_t* size);
int getsockname(int socket, struct sockaddr* address, socklen_t* size);
int getpeername(int socket, struct sockaddr* address, socklen_t* size);
ssize_t send(int socket, const void* buffer, size_t size, int flags);
ssize_t recv(int socket, void* buffer, size_t size, int flags);
ssize_t sendto(int socket, const void* buffer, size_t size, int flags, const struct sockaddr* to, socklen_t to_size);
ssize_t recvfrom(int socket, void* buffer, size_t size, int flags, struct sockaddr* from, socklen_t* from_size);
int getsockopt(int socket, int level, int name, void* value, socklen_t* size);
int setsockopt(int socket, int level, int name, const void* value, socklen_t size);
int shutdown(int socket, int how);

__END_DECLS
