// OffsetMap: how a transformed text A' was made from a source text A, as a
// compact run-length list of edits (bytes copied, inserted, deleted), and
// the mapping of byte offsets between the two texts in both directions.
//
//   OffsetMap map;
//   map.Copy(5);      // "Hello" kept
//   map.Insert(3);    // three new bytes in A'
//   map.Copy(2);
//   int a = map.MapBack(8);     // 5: where A' offset 8 came from in A
//   int b = map.MapForward(5);  // 8
//
// The map is built strictly front to back, then queried. Each run is kept
// as one byte (two-bit operation, six-bit length digit) when it is at most
// 63 bytes long, with base-64 prefix bytes for longer runs. Queries walk a
// cursor from range to range starting where the previous query stopped, so
// even lookups change the object: a map is owned by one thread at a time.
//
// Misuse (offsets beyond the end, composing maps of different intermediate
// lengths) is reported in the log at ERROR and never ends the process.
#ifndef UTIL_UTF8_INTERNAL_OFFSETMAP_H_
#define UTIL_UTF8_INTERNAL_OFFSETMAP_H_

#include <stdint.h>

#include <string>

class OffsetMap {
 public:
  enum MapOp { kPrefixOp = 0, kCopyOp = 1, kInsertOp = 2, kDeleteOp = 3 };

  OffsetMap();
  ~OffsetMap();

  OffsetMap(const OffsetMap&) = delete;
  OffsetMap& operator=(const OffsetMap&) = delete;

  // Empties the map.
  void Clear();
  // Finishes the map (see MaybeFlushAll) and rewinds the query cursor; the
  // operations stay.
  void Reset();

  // Append n bytes present in both texts, only in A', only in A. n = 0
  // does nothing; consecutive appends of one kind merge into one run.
  void Copy(int n);
  void Insert(int n);
  void Delete(int n);

  // The A offset that A' offset aprimeoffset came from. Offsets inside an
  // inserted run map to where the insertion happened; offsets past the end
  // map with the final difference.
  int MapBack(int aprimeoffset);
  // The A' offset that A offset aoffset went to. Offsets inside a deleted
  // run map to where the deletion happened.
  int MapForward(int aoffset);

  // As MapBack and MapForward, with the result moved down to the start of
  // the UTF-8 character of the target text (A's bytes at abase for
  // MapBackAligned, A''s bytes at aprimebase for MapForwardAligned) that
  // contains it.
  int MapBackAligned(int aprimeoffset, const char* abase, const char* aprimebase);
  int MapForwardAligned(int aoffset, const char* abase, const char* aprimebase);

  // Makes h the map from f's A to g's A', where g's A is f's A'. Returns
  // false (with h empty and an ERROR line naming the longer map) when the
  // intermediate texts differ in length.
  static bool ComposeOffsetMap(OffsetMap* g, OffsetMap* f, OffsetMap* h);

  // Writes the encoded operations to "stdout", "stderr" or the named file
  // (created or truncated), twenty items a line.
  void Printmap(const char* filename);

  // "{Offsetmap: N bytes " and one "=05 "-style item per encoded byte, then
  // "}". The run still being accumulated is not shown.
  std::string DebugString() const;

  // Encodes the run being accumulated, if any.
  void Flush();
  // Appends one copied byte and encodes it, so that the offset just past
  // the last byte of each text maps like any other.
  void FlushAll();

 private:
  // FlushAll when anything is pending or nothing was ever encoded: run
  // before every query, so building then querying never loses a run.
  void MaybeFlushAll();
  void Emit(MapOp op, int digit);
  void Append(MapOp op, int n);

  // Move the cursor to the next or previous range.
  void MoveRight();
  void MoveLeft();
  bool AtEnd() const { return next_op_index_ >= static_cast<int>(op_string_.size()); }

  void DumpString() const;
  void DumpWindow() const;
  void Trace(const char* what, int n) const;

  // Used by ComposeOffsetMap: copy pure insertions of source (pure
  // deletions for CopyDeletes) into dest until a range that covers bytes of
  // the shared text; true when source has no range left.
  static bool CopyInserts(OffsetMap* source, OffsetMap* dest);
  static bool CopyDeletes(OffsetMap* source, OffsetMap* dest);

  std::string op_string_;
  MapOp pending_op_;
  uint32_t pending_length_;
  int next_op_index_;
  int current_lo_aoffset_;
  int current_hi_aoffset_;
  int current_lo_aprimeoffset_;
  int current_hi_aprimeoffset_;
  int current_diff_;
};

#endif  // UTIL_UTF8_INTERNAL_OFFSETMAP_H_
