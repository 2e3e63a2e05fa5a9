// The vexil block trace writer: binary trace records from many threads,
// gathered into a fixed pool of 8192-byte blocks in anonymous memory, and
// written to a trace file by a background flush thread. Writers never wait
// on the file: each thread owns one block at a time and appends records to
// it without locks; a full block, or the block of an exiting thread, is
// handed to the flush thread.
//
//   base::vexil::BlockTraceWriter blocks(16, "/tmp/trace");   // 16 MiB
//   if (!blocks.Init(0)) ...
//   base::vexil::TraceWriter writer(&blocks, kMyClientId);
//   writer.Write(&event, sizeof event);
//
// The file is a sequence of chunks: a 40-byte little-endian header (zero,
// the writing thread's id, the block's sequence number, 1 when its owner
// still writes into it, zero, the data length, zero) and whole records
// (client id: 1 byte, payload length: 2 bytes, payload). Nothing in the
// library creates a writer; instrumentation clients do.
#ifndef BASE_BLOCK_TRACE_WRITER_H_
#define BASE_BLOCK_TRACE_WRITER_H_

#include <stddef.h>

#include <atomic>

#include "base/integral_types.h"

namespace base {
namespace vexil {

// A client id: 1 to 255.
typedef int Client;
constexpr Client kInvalidId = 0;
constexpr Client kClientIdLimit = 256;

constexpr int kBlockSize = 8192;
constexpr int kBlockHeadSize = 40;
constexpr int kBlockDataSize = kBlockSize - kBlockHeadSize;
constexpr int kRecordHeadSize = 3;
// The largest payload: a record never crosses a block.
constexpr int kMaxRecordSize = kBlockDataSize - kRecordHeadSize;

// One block of the pool.
struct Block {
  Block* next;                 // in the free list or the flush queue
  int64 tid;                   // the owner thread
  int64 sequence;              // the owner thread's block number
  std::atomic<int32> is_used;  // 1 while a thread owns it
  std::atomic<int32> flushed;  // data bytes already written to the file
  std::atomic<int32> used;     // data bytes committed; release stores
  std::atomic<int32> busy;     // 1 while the flush thread writes it in place
  char data[kBlockDataSize];
};
static_assert(sizeof(Block) == kBlockSize, "a block is 8192 bytes");

class BlockTraceWriterAccessor;

class BlockTraceWriter {
 public:
  // Init flags.
  static constexpr int kNoAutoFlush = 0x1;
  static constexpr int kStealUnflushed = 0x2;

  // A pool of mem_size_mb MiB (below 4096) for the file filename; nothing
  // is allocated or started yet.
  BlockTraceWriter(unsigned mem_size_mb, const char* filename);
  // Flushes (with automatic flushing), closes the file, stops the flush
  // thread and frees the pool.
  ~BlockTraceWriter();

  BlockTraceWriter(const BlockTraceWriter&) = delete;
  BlockTraceWriter& operator=(const BlockTraceWriter&) = delete;

  // Before Init: the pool size in bytes instead.
  void SetTraceBufSize(unsigned bytes);
  // Before Init: a transformation of each block before it is written.
  // *out starts as scratch; a non-null *out is written instead of block,
  // a null one drops block's data.
  void SetFlushCallback(void* arg, Block* scratch,
                        void (*callback)(void* arg, const Block* block, Block** out,
                                         int used));
  // Before Init: run at the start of the flush thread.
  void SetStartFlushThreadCallback(void* arg, void (*callback)(void* arg));

  // Maps the pool, starts the flush thread and opens the file; false (with
  // an ERROR raw line) when any of that fails, leaving nothing behind.
  // kNoAutoFlush turns off flushing every 200 ms; kStealUnflushed lets a
  // thread without a free block take the oldest block waiting to be
  // written (whose data is then lost).
  bool Init(int flags);

  // Writes the queued blocks first (with automatic flushing), then makes
  // filename the trace file; the same name as the current file truncates
  // it. Whether the new file opened. Not from two threads at once.
  bool SetNewTraceFile(const char* filename);

  // Writes every waiting block and the committed data of the blocks in
  // use; with wait, returns when that is done.
  void Flush(bool wait);

  // A block for the calling thread, or null when none is free.
  Block* NextBlock();
  // Gives a block back: queued for writing when it holds unwritten data,
  // else free. Null is ignored; a block not in use is fatal.
  void ReleaseOwnership(Block* block);
  // The calling thread's next block gets sequence number 0.
  static void ResetPerThreadSequence();

 private:
  friend class TraceWriter;
  friend class BlockTraceWriterAccessor;
  class Rep;

  int key() const;
  BlockTraceWriterAccessor* accessor() const;
  bool auto_flush() const;

  Rep* const rep_;
};

// A client's handle on a block trace writer: tags each record with the
// client id.
class TraceWriter {
 public:
  // Fatal for a null writer or an invalid client id.
  TraceWriter(BlockTraceWriter* block_trace_writer, Client client_id);
  // Requests a flush without waiting, with automatic flushing.
  ~TraceWriter();

  TraceWriter(const TraceWriter&) = delete;
  TraceWriter& operator=(const TraceWriter&) = delete;

  // Appends one record of size bytes (0 to kMaxRecordSize); returns size,
  // or 0 when the record was not written (reported on a raw line).
  int Write(const void* data, int size);

 private:
  BlockTraceWriter* const writer_;
  const Client client_id_;
};

}  // namespace vexil
}  // namespace base

#endif  // BASE_BLOCK_TRACE_WRITER_H_
