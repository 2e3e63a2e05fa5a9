// Helpers shared by the descriptor, socket and connect BIOs: the rule for
// temporary failures, socket reads and writes, the control commands of a
// BIO over a descriptor, and the socket set-up of the connect BIO.
// Stateless.
#ifndef CRYPTO_BIO_INTERNAL_H_
#define CRYPTO_BIO_INTERNAL_H_

#include <sys/socket.h>

#include "crypto/bio/bio.h"

extern "C" {

// 1 when i is -1 and errno names a temporary failure (EINTR, EAGAIN,
// EPROTO, ENOTCONN, EALREADY, EINPROGRESS).
int bio_fd_should_retry(int i);
// Resolves hostname and port_str (any family, stream sockets) and makes a
// socket for the first address that fits out_addr. 0 on failure, with a
// system error queued (the resolver's message as its data) unless no
// address fitted.
int bio_ip_and_port_to_socket_and_addr(int* out_sock, struct sockaddr_storage* out_addr,
                                       socklen_t* out_addr_length, const char* hostname,
                                       const char* port_str);
// Sets or clears O_NONBLOCK: 1, or 0 when the system refuses.
int bio_socket_nbio(int sock, int on);
// Nothing to clear on this platform.
void bio_clear_socket_error(int sock);
// The socket's pending error (SO_ERROR), or 1 when it cannot be read.
int bio_sock_error(int sock);

}  // extern "C"

namespace crypto_internal {

// Whether an errno value means a temporary failure in the sense of
// bio_fd_should_retry (a connection still being made among them).
bool IsTemporaryErrno(int error);

// recv and send on the BIO's socket (num), with the retry flags set for a
// temporary failure. A write to a peer that went away fails with EPIPE
// instead of raising a signal.
int SocketRead(BIO* bio, char* out, int outl);
int SocketWrite(BIO* bio, const char* in, int inl);

// The control commands of a BIO over a descriptor: setting (after release
// gives up the old one under the old close flag) and getting the
// descriptor, the close flag and flush; 0 for the others.
long DescriptorCtrl(BIO* bio, int cmd, long num, void* ptr, int (*release)(BIO* bio));

// Splits the connect BIO's host string: "host", "host:port", "[v6]" or
// "[v6]:port"; a bare v6 address (two or more colons) has no port (null).
// Both parts are fresh copies. False for a malformed bracket form or when
// a copy fails.
bool SplitHostAndPort(char** out_host, char** out_port, const char* name);

}  // namespace crypto_internal

#endif  // CRYPTO_BIO_INTERNAL_H_
