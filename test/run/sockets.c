// Sockets and address look-ups: a pair of connected sockets, a TCP server on the loopback address that a forked child
// finds through getaddrinfo and talks to, the addresses that accept, getsockname and getpeername give, socket options,
// the text forms of addresses both ways, and the errors of a refused connection and of a name that cannot be found.
#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <stdio.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs three trials in turn: a socket pair inside one process, a TCP exchange with a forked child,
// and conversions between the text and binary forms of addresses. The server binds to port 0, asks
// which port it was given and hands that to the child as text. The child reports back through its
// exit status, which the parent waits for and prints. The chosen port can differ from run to run,
// so the server part prints comparisons in place of the number.
static void pair(void) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) return perror("socketpair");
  const char message[] = "through a socket pair";
  // sizeof counts the terminating zero, so 22 bytes travel and the receiver gets a complete
  // string.
  printf("send: %zd\n", send(ends[0], message, sizeof message, 0));
  char text[64] = "";
  printf("recv: %zd \"%s\"\n", recv(ends[1], text, sizeof text, 0), text);
  // This ends one direction only and leaves the descriptor open. The reader then gets 0, the end
  // of the stream, where it would otherwise block for more data.
  shutdown(ends[0], SHUT_WR);
  printf("recv after shutdown: %zd\n", recv(ends[1], text, sizeof text, 0));
  int type = 0;
  socklen_t size = sizeof type;
  printf("SO_TYPE: %d, stream %d, size %u\n", getsockopt(ends[1], SOL_SOCKET, SO_TYPE, &type, &size),
         type == SOCK_STREAM, size);
  close(ends[0]);
  close(ends[1]);
}

// The child looks the server up by its numeric host and service, as a client of a named one would, and connects.
static void client(const char* port) {
  // Unset hint fields must be zero or null, hence the memset. AF_UNSPEC lets the form of the
  // address decide the family, and AI_NUMERICSERV rules out a search for a service name.
  struct addrinfo hints;
  memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  struct addrinfo* found = NULL;
  int error = getaddrinfo("127.0.0.1", port, &hints, &found);
  if (error) {
    printf("getaddrinfo: %s\n", gai_strerror(error));
    _exit(1);
  }
  int connection = -1;
  // Takes the first entry that connects. A socket whose connect fails is closed and connection
  // goes back to -1, which keeps the loop running.
  for (struct addrinfo* entry = found; entry && connection < 0; entry = entry->ai_next) {
    connection = socket(entry->ai_family, entry->ai_socktype, entry->ai_protocol);
    if (connection >= 0 && connect(connection, entry->ai_addr, entry->ai_addrlen) != 0) {
      close(connection);
      connection = -1;
    }
  }
  freeaddrinfo(found);
  if (connection < 0) _exit(2);
  const char request[] = "hello, server";
  write(connection, request, sizeof request);
  char reply[64] = "";
  ssize_t size = read(connection, reply, sizeof reply);
  close(connection);
  // The exit status tells the parent how far the child came: 1 for a failed look-up, 2 for no
  // connection, 3 for a missing or wrong reply, 0 for success. strcmp relies on the terminator
  // that the server sends along.
  _exit(size > 0 && strcmp(reply, "hello, client") == 0 ? 0 : 3);
}

static void server(void) {
  int listener = socket(AF_INET, SOCK_STREAM, 0);
  int yes = 1;
  printf("SO_REUSEADDR: %d\n", setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes));
  struct sockaddr_in address;
  memset(&address, 0, sizeof address);
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;  // any free port
  if (bind(listener, (struct sockaddr*)&address, sizeof address) != 0) return perror("bind");
  // From here on the system queues incoming connections, so the child may connect before the
  // parent reaches accept.
  if (listen(listener, 1) != 0) return perror("listen");
  // The size goes in as the room available and comes back as the length of the address, so it is
  // set anew before every such call. getsockname also replaces the port 0 in address with the real
  // one, which the last connect of this function needs.
  socklen_t size = sizeof address;
  getsockname(listener, (struct sockaddr*)&address, &size);
  printf("getsockname: size %u, family %d, loopback %d, port given %d\n", size, address.sin_family,
         address.sin_addr.s_addr == htonl(INADDR_LOOPBACK), address.sin_port != 0);
  char port[16];
  // The port is held in network byte order and must be turned round before it is printed as
  // decimal text for getaddrinfo.
  snprintf(port, sizeof port, "%u", ntohs(address.sin_port));

  // Empties the buffer so that the child does not start with a copy of text that the parent has
  // yet to write.
  fflush(stdout);
  pid_t child = fork();
  // client ends in _exit on every path, so the child never runs on into accept.
  if (child == 0) client(port);
  struct sockaddr_in peer;
  size = sizeof peer;
  int connection = accept(listener, (struct sockaddr*)&peer, &size);
  char text[INET_ADDRSTRLEN] = "";
  printf("accept: %d, size %u, from %s\n", connection >= 0, size,
         inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text));
  struct sockaddr_in other;
  size = sizeof other;
  printf("getpeername: %d, the same port %d\n", getpeername(connection, (struct sockaddr*)&other, &size),
         other.sin_port == peer.sin_port);
  char request[64] = "";
  printf("request: %zd \"%s\"\n", recv(connection, request, sizeof request, 0), request);
  const char reply[] = "hello, client";
  send(connection, reply, sizeof reply, 0);
  close(connection);
  int status = -1;
  // The child inherited a copy of the listener, and the port goes on listening while any copy is
  // open. Waiting for the child's end makes the close below the last one, without which the
  // connection further down might not be refused.
  waitpid(child, &status, 0);
  printf("client: %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);

  // Nothing listens there any more.
  close(listener);
  int refused = socket(AF_INET, SOCK_STREAM, 0);
  errno = 0;
  printf("connect to a closed port: %d, ECONNREFUSED %d\n",
         connect(refused, (struct sockaddr*)&address, sizeof address), errno == ECONNREFUSED);
  close(refused);
}

static void texts(void) {
  struct in_addr four;
  printf("inet_pton: %d, %08x\n", inet_pton(AF_INET, "192.168.1.20", &four), ntohl(four.s_addr));
  // inet_pton insists on four decimal parts. Text that is no address gives 0, while -1 is kept for
  // an unsupported family.
  printf("inet_pton of no address: %d\n", inet_pton(AF_INET, "192.168.1", &four));
  struct in6_addr six;
  char text[INET6_ADDRSTRLEN];
  printf("inet_pton AF_INET6: %d\n", inet_pton(AF_INET6, "fe80::1:2:abcd", &six));
  printf("inet_ntop AF_INET6: %s\n", inet_ntop(AF_INET6, &six, text, sizeof text));
  errno = 0;
  // The text fe80::1:2:abcd needs 15 bytes with its terminator, so a room of 4 makes the call
  // return a null pointer.
  printf("inet_ntop too short: %p, ENOSPC %d\n", (void*)inet_ntop(AF_INET6, &six, text, 4), errno == ENOSPC);
  printf("inet_addr: %08x, inet_ntoa: %s\n", ntohl(inet_addr("10.0.0.7")), inet_ntoa(four));
  struct in_addr parsed;
  printf("inet_aton: %d %08x\n", inet_aton("127.1", &parsed), ntohl(parsed.s_addr));
  printf("htons: %04x, htonl: %08x\n", htons(0x1234), htonl(0x12345678u));

  struct addrinfo hints;
  memset(&hints, 0, sizeof hints);
  hints.ai_family = AF_INET6;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV | AI_CANONNAME;
  struct addrinfo* found = NULL;
  printf("getaddrinfo: %d\n", getaddrinfo("::1", "8080", &hints, &found));
  // The family hint restricts the results to IPv6, which makes the cast to sockaddr_in6 valid.
  for (struct addrinfo* entry = found; entry; entry = entry->ai_next) {
    const struct sockaddr_in6* address = (const struct sockaddr_in6*)entry->ai_addr;
    char host[NI_MAXHOST], service[NI_MAXSERV];
    int error = getnameinfo(entry->ai_addr, entry->ai_addrlen, host, sizeof host, service, sizeof service,
                            NI_NUMERICHOST | NI_NUMERICSERV);
    printf("  family %d, type %d, size %u, port %u, name %s; getnameinfo %d: %s %s\n", entry->ai_family,
           entry->ai_socktype, entry->ai_addrlen, ntohs(address->sin6_port),
           entry->ai_canonname ? entry->ai_canonname : "(none)", error, host, service);
  }
  freeaddrinfo(found);
  hints.ai_family = AF_INET;
  // hints still holds AI_NUMERICHOST, so text that is not a numeric address fails at once without
  // asking a name server.
  int error = getaddrinfo("not an address", NULL, &hints, &found);
  printf("getaddrinfo of no number: %d, %s\n", error == EAI_NONAME, gai_strerror(error));
  printf("gai_strerror(EAI_SERVICE): %s\n", gai_strerror(EAI_SERVICE));
}

int main(void) {
  pair();
  server();
  texts();
  return 0;
}
