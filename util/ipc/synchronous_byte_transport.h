// util::ipc::SynchronousByteTransport: two threads, in one process or in
// two processes on one machine, exchange byte messages in strict turns
// through one shared memory region. One side is the client, the other the
// server:
//
//   // client                              // server
//   transport.Connect();                   transport.Accept();
//                                          transport.Exchange(&d, &n);  // empty; waits
//   char* out = transport.StartEncoding(len);
//   memcpy(out, request, len);
//   transport.Exchange(&d, &n);            // d, n: the request
//   // d, n: the reply                     reply = StartEncoding(...); Exchange(&d, &n)
//   transport.Close();                     transport.Close();
//
// Messages are written and read in place in the region: the transport
// copies nothing. The turn passes through a state word in the region, by
// futex or, between two processes on a kernel that offers it, by a direct
// cross-process switch. A fresh region must be all zero bytes; a closed one
// cannot be reused. No operation has a time-out: Close, from any thread of
// either side, ends a pending Exchange. One thread per side does the
// handshake and the exchanges at a time.
#ifndef UTIL_IPC_SYNCHRONOUS_BYTE_TRANSPORT_H_
#define UTIL_IPC_SYNCHRONOUS_BYTE_TRANSPORT_H_

#include <stddef.h>
#include <stdint.h>

#include <memory>

#include "base/mutex.h"
#include "corevane/api/base/switchto.h"
#include "strings/memblock.h"
#include "util/task/status.h"

namespace util {
namespace ipc {

// How the turn passes between the sides.
enum SynchronizationType : int32_t {
  kSynchronizationFutex = 0,
  kSynchronizationSwitchTo = 1,
};

// The region's first 48 bytes, in the machine's byte order.
struct Header {
  enum State : int32_t {
    kUninitialized = 0,          // nobody has joined
    kClientWaiting = 0x0BABB1E0,  // the client joined first
    kServerWaiting = 0x1BABB1E1,  // the server joined first
    kInitConnected = 0x2BABB1E2,  // both joined; no exchange yet
    kClientOwned = 0x3BABB1E3,    // the client's turn
    kServerOwned = 0x4BABB1E4,    // the server's turn
    kError = 0x5BABB1E5,          // a side detected a fault
    kClosed = 0x6BABB1E6,         // final
  };

  int32_t version;          // the client writes 3
  int32_t state;            // acquire loads, release swaps; the futex word
  int32_t synchronization;  // SynchronizationType
  int32_t reserved1;
  int64_t gtid[2];          // kernel-wide thread ids by endpoint
  int32_t max_length;       // region length minus 48, by the server
  int32_t length;           // of the message in the data area
  int64_t reserved2;

  int64_t* LocalGTID(int endpoint) { return &gtid[endpoint]; }
  int64_t* RemoteGTID(int endpoint) { return &gtid[1 - endpoint]; }
  char* data() { return reinterpret_cast<char*>(this + 1); }
};
static_assert(sizeof(Header) == 48, "the header is 48 bytes");

// What each side says of itself during the handshake, at the start of the
// data area: the client's block at offset 48, the server's at 60.
struct ConnectBlock {
  int32_t synchronization;  // 1 if this side can switch across processes
  int32_t region_length;
  int32_t pid;

  static ConnectBlock* FromHeader(Header* header, int endpoint) {
    return reinterpret_cast<ConnectBlock*>(header->data()) + endpoint;
  }
};
static_assert(sizeof(ConnectBlock) == 12, "a connect block is 12 bytes");

class SynchronousByteTransport {
 public:
  enum Endpoint { kClient = 0, kServer = 1 };

  // Takes ownership of shared_region (the object, not the memory it
  // describes); touches no shared memory.
  SynchronousByteTransport(Endpoint endpoint, MemBlock* shared_region);
  // Close must have followed any Connect or Accept.
  ~SynchronousByteTransport();
  SynchronousByteTransport(const SynchronousByteTransport&) = delete;
  SynchronousByteTransport& operator=(const SynchronousByteTransport&) = delete;

  // The region size for messages of up to max_length bytes.
  static size_t RegionSizeRequired(int max_length) {
    return static_cast<size_t>(max_length) + sizeof(Header);
  }
  size_t MaximumLengthInBytes() const { return shared_region_->length() - sizeof(Header); }

  // The client's handshake: returns when the server has made its first
  // exchange and the client holds the turn.
  util::Status Connect();
  // The server's handshake: returns when both sides have joined and agree.
  util::Status Accept();

  // The data area for an outgoing message of length bytes, or null when
  // length exceeds the maximum. Overwrites the previous message's bytes.
  char* StartEncoding(size_t length);

  // Sends the message prepared with StartEncoding (or an empty one) and
  // blocks until the peer hands the turn back; *data then points at the
  // received message (null when it is empty) and *length is its length,
  // valid until this side's next StartEncoding or Exchange.
  util::Status Exchange(char** data, int* length);

  // Closes the channel for both sides and wakes whichever thread waits.
  void Close();

  bool Connected() const;
  bool Closed() const;

 private:
  Header* header() const { return reinterpret_cast<Header*>(shared_region_->data()); }
  util::Status InitHeader();
  // Stores the calling thread's gtid in this side's slot and records it as
  // the thread a Close must resume.
  void RecordSwitchTarget();
  void MarkError();
  int32_t TransferAndWait(int32_t wait_state, int32_t synchronization);
  int32_t WaitWhile(int32_t wait_state, int32_t synchronization);
  void WakeWaiters(int32_t synchronization);
  void CheckPreviousSource(corevane::api::base::SwitchTo::SourceTarget source);
  util::Status UnexpectedState(int32_t state);

  Mutex mu_;
  const Endpoint endpoint_;
  const std::unique_ptr<MemBlock> shared_region_;
  bool needs_close_ = false;  // guarded by mu_
  corevane::api::base::SwitchTo::DestinationTarget destination_target_;  // guarded by mu_
};

}  // namespace ipc
}  // namespace util

#endif  // UTIL_IPC_SYNCHRONOUS_BYTE_TRANSPORT_H_
