#include "util/ipc/synchronous_byte_transport.h"

#include <errno.h>
#include <limits.h>
#include <linux/futex.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "base/atomicops.h"
#include "base/logging.h"
#include "base/scheduling/domain.h"
#include "base/strerror.h"
#include "corevane/api/base/kernel_entry.h"
#include "corevane/api/base/tavrel_threadid.h"
#include "util/task/canonical_errors.h"

namespace util {
namespace ipc {

namespace {

using corevane::api::base::SwitchTo;
using corevane::api::base::TavrelThreadID;

constexpr int32_t kVersion = 3;

// The state word is shared between processes: futex calls are not
// private. They go through the kernel entry (the tests' seam); the result
// is the kernel's: a count, or minus the error number.
long FutexWait(int32_t* word, int32_t value) {
  return corevane::api::base::internal::KernelSyscall(
      SYS_futex, reinterpret_cast<long>(word), FUTEX_WAIT, value, 0, 0, 0);
}
long FutexWake(int32_t* word, int count) {
  return corevane::api::base::internal::KernelSyscall(
      SYS_futex, reinterpret_cast<long>(word), FUTEX_WAKE, count, 0, 0, 0);
}

// The peer's thread id as recorded in the region; a slot the peer never
// filled (or corrupted) gives the error id, which the kernel refuses.
TavrelThreadID IdOf(int64_t token) {
  return token > 0 ? TavrelThreadID(token) : TavrelThreadID();
}

int32_t LoadState(Header* h) {
  return base::subtle::Acquire_Load(reinterpret_cast<volatile Atomic32*>(&h->state));
}
// Returns the state found; the swap happened when that is old_state.
int32_t SwapState(Header* h, int32_t old_state, int32_t new_state) {
  return base::subtle::Release_CompareAndSwap(reinterpret_cast<volatile Atomic32*>(&h->state),
                                              old_state, new_state);
}

// Brackets a wait in which the calling thread may block in the kernel.
class PotentiallyBlockingRegion {
 public:
  PotentiallyBlockingRegion() { base::scheduling::Domain::StartPotentiallyBlockingRegion(); }
  ~PotentiallyBlockingRegion() { base::scheduling::Domain::FinishPotentiallyBlockingRegion(); }
};

std::string Hex(int64_t value) {
  char buffer[24];
  snprintf(buffer, sizeof buffer, "%llx", static_cast<unsigned long long>(value));
  return buffer;
}

util::Status ClosedStatus() { return FailedPreconditionError("Connection closed"); }

}  // namespace

SynchronousByteTransport::SynchronousByteTransport(Endpoint endpoint, MemBlock* shared_region)
    : endpoint_(endpoint), shared_region_(shared_region) {
  CHECK(shared_region != nullptr);
}

SynchronousByteTransport::~SynchronousByteTransport() {
  MutexLock lock(&mu_);
  CHECK(!needs_close_) << "Freeing unclosed memory channel " << static_cast<const void*>(this);
}

void SynchronousByteTransport::RecordSwitchTarget() {
  SwitchTo::SetModeFlag(0, false);
  *header()->LocalGTID(endpoint_) = TavrelThreadID::CurrentGTID().GetToken();
  MutexLock lock(&mu_);
  destination_target_ = SwitchTo::GetDestinationTarget();
}

util::Status SynchronousByteTransport::InitHeader() {
  {
    MutexLock lock(&mu_);
    if (needs_close_) {
      return FailedPreconditionError("Attempt to re-initialize Transport object");
    }
    needs_close_ = true;
  }
  const bool cross_process = SwitchTo::CrossProcessAvailable();
  if (cross_process) RecordSwitchTarget();
  ConnectBlock* block = ConnectBlock::FromHeader(header(), endpoint_);
  block->synchronization = cross_process ? 1 : 0;
  block->region_length = static_cast<int32_t>(shared_region_->length());
  block->pid = getpid();
  return util::Status::OK;
}

util::Status SynchronousByteTransport::UnexpectedState(int32_t state) {
  LOG(ERROR) << "Unexpected header state: " << Hex(static_cast<uint32_t>(state));
  Close();
  return ClosedStatus();
}

util::Status SynchronousByteTransport::Connect() {
  util::Status status = InitHeader();
  if (!status.ok()) return status;
  Header* h = header();
  h->version = kVersion;
  int32_t state;
  const int32_t prev = SwapState(h, Header::kUninitialized, Header::kClientWaiting);
  if (prev == Header::kUninitialized) {
    state = WaitWhile(Header::kClientWaiting, kSynchronizationFutex);
    if (state == Header::kInitConnected) {
      state = WaitWhile(Header::kInitConnected, kSynchronizationFutex);
    }
  } else if (prev == Header::kServerWaiting) {
    state = SwapState(h, Header::kServerWaiting, Header::kInitConnected);
    if (state == Header::kServerWaiting) {
      FutexWake(&h->state, INT_MAX);
      state = WaitWhile(Header::kInitConnected, kSynchronizationFutex);
    }
  } else {
    state = prev;
  }
  if (state == Header::kClientOwned) return util::Status::OK;
  if (state == Header::kClosed) return ClosedStatus();
  return UnexpectedState(state);
}

util::Status SynchronousByteTransport::Accept() {
  util::Status status = InitHeader();
  if (!status.ok()) return status;
  Header* h = header();
  const int32_t prev = SwapState(h, Header::kUninitialized, Header::kServerWaiting);
  if (prev == Header::kUninitialized) {
    WaitWhile(Header::kServerWaiting, kSynchronizationFutex);
  } else if (prev == Header::kClientWaiting) {
    // The client is not woken: the server's first exchange wakes it.
    SwapState(h, Header::kClientWaiting, Header::kInitConnected);
  }
  const int32_t state = LoadState(h);
  if (state != Header::kInitConnected) {
    if (state != Header::kClosed) {
      LOG(ERROR) << "Unexpected header state: " << Hex(static_cast<uint32_t>(state));
    }
    Close();
    return ClosedStatus();
  }
  const ConnectBlock* client = ConnectBlock::FromHeader(h, kClient);
  const ConnectBlock* server = ConnectBlock::FromHeader(h, kServer);
  if (h->version != kVersion) {
    char message[80];
    snprintf(message, sizeof message, "Version mismatch, server: %d -- client: %d", kVersion,
             h->version);
    Close();
    return InvalidArgumentError(message);
  }
  if (client->region_length != server->region_length) {
    char message[80];
    snprintf(message, sizeof message, "Length mismatch, server: %d -- client %d",
             server->region_length, client->region_length);
    Close();
    return InvalidArgumentError(message);
  }
  // Switching is used only between two processes that both offer it.
  if (client->pid != server->pid && client->synchronization != 0 &&
      client->synchronization == server->synchronization) {
    h->synchronization = client->synchronization;
  }
  h->max_length = static_cast<int32_t>(shared_region_->length() - sizeof(Header));
  return util::Status::OK;
}

char* SynchronousByteTransport::StartEncoding(size_t length) {
  Header* h = header();
  const size_t max_length = MaximumLengthInBytes();
  if (length > max_length) return nullptr;
  // Scrubs the previous message; the bound guards against a length word
  // that the peer process corrupted.
  const int32_t previous = h->length;
  if (previous > 0) memset(h->data(), 0xFF, std::min(static_cast<size_t>(previous), max_length));
  h->length = static_cast<int32_t>(length);
  return h->data();
}

util::Status SynchronousByteTransport::Exchange(char** data, int* length) {
  Header* h = header();
  CHECK(LoadState(h) >= Header::kInitConnected) << "Calling Exchange() on uninitialized transport";
  const int32_t owned = endpoint_ == kClient ? Header::kClientOwned : Header::kServerOwned;
  const int32_t next = endpoint_ == kClient ? Header::kServerOwned : Header::kClientOwned;
  const int32_t synchronization = h->synchronization;
  if (synchronization == kSynchronizationSwitchTo &&
      *h->LocalGTID(endpoint_) != TavrelThreadID::CurrentGTID().GetToken()) {
    RecordSwitchTarget();
  }
  int32_t state;
  const int32_t prev = SwapState(h, owned, next);
  if (prev == owned) {
    state = TransferAndWait(next, synchronization);
  } else if (prev == Header::kInitConnected && endpoint_ == kServer) {
    if (h->length != 0) {
      LOG(ERROR) << "First Exchange() must be empty (length=0)";
      Close();
      return ClosedStatus();
    }
    PotentiallyBlockingRegion region;
    SwapState(h, Header::kInitConnected, Header::kClientOwned);
    // The client waits by futex during the handshake.
    FutexWake(&h->state, INT_MAX);
    state = WaitWhile(Header::kClientOwned, synchronization);
  } else if (prev == Header::kClosed || prev == Header::kError) {
    state = prev;
  } else {
    LOG(FATAL) << "Inconsistent transition, prev_state=" << Hex(static_cast<uint32_t>(prev))
               << " endpoint=" << endpoint_;
  }
  if (state == owned) {
    const int32_t received = h->length;
    if (received < 0 || static_cast<size_t>(received) > MaximumLengthInBytes()) {
      LOG(ERROR) << "Received message length out of range: " << received;
      Close();
      return ClosedStatus();
    }
    *length = received;
    *data = received == 0 ? nullptr : h->data();
    h->length = 0;
    return util::Status::OK;
  }
  if (state == Header::kClosed) return ClosedStatus();
  return UnexpectedState(state);
}

int32_t SynchronousByteTransport::TransferAndWait(int32_t wait_state, int32_t synchronization) {
  Header* h = header();
  int32_t state = LoadState(h);
  if (state != wait_state) return state;
  if (synchronization != kSynchronizationSwitchTo) {
    WakeWaiters(synchronization);
    return WaitWhile(wait_state, synchronization);
  }
  {
    PotentiallyBlockingRegion region;
    const SwitchTo::SourceTarget source =
        SwitchTo::SwitchCrossProcess(IdOf(*h->RemoteGTID(endpoint_)));
    CheckPreviousSource(source);
  }
  state = LoadState(h);
  if (state == wait_state) state = WaitWhile(wait_state, synchronization);
  return state;
}

int32_t SynchronousByteTransport::WaitWhile(int32_t wait_state, int32_t synchronization) {
  Header* h = header();
  PotentiallyBlockingRegion region;
  for (;;) {
    const int32_t state = LoadState(h);
    if (state != wait_state) return state;
    if (synchronization == kSynchronizationSwitchTo) {
      // A wake without a change of state (one left over from a race with
      // Close) is not the turn: wait again.
      CheckPreviousSource(SwitchTo::Wait());
      continue;
    }
    const long result = FutexWait(&h->state, wait_state);
    if (result == 0) continue;
    const int error = static_cast<int>(-result);
    if (error == EAGAIN) return LoadState(h);
    if (error == EINTR) continue;
    LOG(ERROR) << "unexpected futex return: " << StrError(error);
    MarkError();
  }
}

void SynchronousByteTransport::WakeWaiters(int32_t synchronization) {
  Header* h = header();
  if (synchronization == kSynchronizationSwitchTo) {
    SwitchTo::ResumeCrossProcess(IdOf(*h->RemoteGTID(endpoint_)));
    return;
  }
  const long woken = FutexWake(&h->state, 2);
  if (woken < 0 || woken > 1) {
    LOG(ERROR) << "unexpected futex return: "
               << (woken < 0 ? StrError(static_cast<int>(-woken)) : "") << " " << woken;
    MarkError();
  }
}

void SynchronousByteTransport::CheckPreviousSource(SwitchTo::SourceTarget source) {
  Header* h = header();
  if (source.is_error()) {
    LOG(ERROR) << "Unexpected error, behavior may be undefined: "
               << StrError(source.syscall_errno());
    MarkError();
    return;
  }
  if (source.Equals(SwitchTo::SourceTarget(*h->RemoteGTID(endpoint_)))) return;
  // A local Close wakes this side's own thread.
  if (LoadState(h) == Header::kClosed &&
      source.Equals(SwitchTo::SourceTarget(*h->LocalGTID(endpoint_)))) {
    return;
  }
  LOG(ERROR) << "SwitchTo operation received from unknown source: " << Hex(source.AsToken());
  MarkError();
}

void SynchronousByteTransport::MarkError() {
  Header* h = header();
  for (;;) {
    const int32_t state = LoadState(h);
    if (state == Header::kError || state == Header::kClosed) return;
    if (SwapState(h, state, Header::kError) == state) return;
  }
}

void SynchronousByteTransport::Close() {
  MutexLock lock(&mu_);
  needs_close_ = false;
  Header* h = header();
  int32_t prev;
  for (;;) {
    prev = LoadState(h);
    if (prev == Header::kClosed) return;
    if (SwapState(h, prev, Header::kClosed) == prev) break;
  }
  const int32_t synchronization = h->synchronization;
  if (prev <= Header::kInitConnected || synchronization == kSynchronizationFutex) {
    FutexWake(&h->state, INT_MAX);
    return;
  }
  if (synchronization != kSynchronizationSwitchTo) {
    LOG(ERROR) << "Unknown synchronization, possible memory corruption: " << synchronization;
    return;
  }
  *h->LocalGTID(endpoint_) = TavrelThreadID::CurrentGTID().GetToken();
  const int32_t peer_turn = endpoint_ == kClient ? Header::kServerOwned : Header::kClientOwned;
  if (prev == peer_turn) {
    // This side's own thread is the one waiting.
    SwitchTo::Resume(destination_target_);
  } else {
    SwitchTo::ResumeCrossProcess(IdOf(*h->RemoteGTID(endpoint_)));
  }
}

bool SynchronousByteTransport::Connected() const {
  const int32_t state = LoadState(header());
  return state >= Header::kInitConnected && state < Header::kError;
}

bool SynchronousByteTransport::Closed() const { return LoadState(header()) == Header::kClosed; }

}  // namespace ipc
}  // namespace util
