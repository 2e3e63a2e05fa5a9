#include "base/ravlin_stats.h"

#include <string.h>

#include <atomic>

#include "base/heap_checker.h"
#include "base/macros.h"
#include "base/raw_logging.h"
#include "base/sequence_number.h"
#include "base/sysinfo.h"

namespace base {

namespace {

std::atomic<BaseLog*> g_log{nullptr};
SequenceNumber g_alloc_id(LINKER_INITIALIZED);
SequenceNumber current_seqno(LINKER_INITIALIZED);

const size_t kAllocHeader = 48;  // type word and body before the stack
const size_t kDeallocRecord = 32;

void Put64(char* p, int64 v) { memcpy(p, &v, sizeof(v)); }
int64 Get64(const char* p) {
  int64 v;
  memcpy(&v, p, sizeof(v));
  return v;
}

}  // namespace

BaseLog* RavlinStats::GetLog() { return g_log.load(std::memory_order_acquire); }

RavlinHandle RavlinStats::MyRavlinHandle() {
  const TraceContext* context = TraceContext::CurrentNoAlloc();
  if (context != nullptr && !context->ravlin_handle().empty()) return context->ravlin_handle();
  return RavlinHandle(static_cast<uint64>(GetTID()));
}

int64 RavlinStats::RecordAlloc(unsigned long size, int depth, void* stack) {
  const int64 id = g_alloc_id.GetNext();
  BaseLog* log = GetLog();
  if (log == nullptr || depth < 0) return id;
  const size_t length = kAllocHeader + 8 * static_cast<size_t>(depth);
  char* p = static_cast<char*>(log->StartWrite(length));
  if (p == nullptr) return id;
  Put64(p, kAllocRecordType);
  Put64(p + 8, id);
  Put64(p + 16, static_cast<int64>(MyRavlinHandle().value()));
  Put64(p + 24, static_cast<int64>(size));
  Put64(p + 32, current_seqno.GetNext());
  const int32 d = depth;
  memcpy(p + 40, &d, sizeof(d));
  memcpy(p + kAllocHeader, stack, 8 * static_cast<size_t>(depth));
  log->EndWrite(p, length);
  return id;
}

void RavlinStats::RecordDealloc(const int64& id) {
  BaseLog* log = GetLog();
  if (log == nullptr) return;
  char* p = static_cast<char*>(log->StartWrite(kDeallocRecord));
  if (p == nullptr) return;
  Put64(p, kDeallocRecordType);
  Put64(p + 8, id);
  Put64(p + 16, static_cast<int64>(MyRavlinHandle().value()));
  Put64(p + 24, current_seqno.GetNext());
  log->EndWrite(p, kDeallocRecord);
}

int RavlinStats::ParseAllocRecord(const void* body, int64* id, RavlinHandle* handle,
                                  int64* seqno, unsigned long* size, int* depth,
                                  const void** stack) {
  const char* p = static_cast<const char*>(body);
  *id = Get64(p);
  *handle = RavlinHandle(static_cast<uint64>(Get64(p + 8)));
  *size = static_cast<unsigned long>(Get64(p + 16));
  *seqno = Get64(p + 24);
  int32 d;
  memcpy(&d, p + 32, sizeof(d));
  *depth = d;
  *stack = p + 40;
  return 40 + 8 * d;
}

int RavlinStats::ParseDeallocRecord(const void* body, int64* id, RavlinHandle* handle,
                                    int64* seqno) {
  const char* p = static_cast<const char*>(body);
  *id = Get64(p);
  *handle = RavlinHandle(static_cast<uint64>(Get64(p + 8)));
  *seqno = Get64(p + 16);
  return 24;
}

void RavlinStats::Initialize(unsigned long size) {
  if (GetLog() != nullptr) RAW_LOG(FATAL, "RavlinStats: Already initialized");
  // The log is sized in whole MiB; at least one.
  const size_t mb = size <= (1ul << 20) ? 1 : (size + (1ul << 20) - 1) >> 20;
  BaseLog* log = new BaseLog(mb, /*overwrite=*/0);
  BaseLog* expected = nullptr;
  if (!g_log.compare_exchange_strong(expected, log, std::memory_order_acq_rel)) {
    delete log;
    RAW_LOG(FATAL, "RavlinStats: Already initialized");
  }
}

void RavlinStats::Finalize() {
  BaseLog* log = GetLog();
  if (log == nullptr) RAW_LOG(FATAL, "RavlinStats: Not initialized");
  RAW_LOG(INFO, "RavlinStats: Log abandoned");
  HeapLeakChecker::IgnoreObject(log);
  g_log.store(nullptr, std::memory_order_release);
}

}  // namespace base
