// GZipHeader: recognises and skips the member header of a gzip stream
// (RFC 1952), incrementally. Input may arrive in pieces of any size; the
// parser says when the header is complete and where the compressed data
// starts. The header's fields are validated and skipped, not returned; the
// header checksum is skipped without being checked.
//
//   GZipHeader header;
//   const char* body;
//   switch (header.ReadMore(buf, len, &body)) { ... }
//
// One object parses one header at a time; not thread-safe.
#ifndef BASE_GZIPHEADER_H_
#define BASE_GZIPHEADER_H_

#include "base/integral_types.h"

class GZipHeader {
 public:
  enum Status {
    kHeaderIncomplete = 0,  // all input consumed, more is needed
    kHeaderComplete = 1,    // *header_end is where the header ended
    kHeaderInvalid = 2,     // not a gzip header of the deflate method
  };

  GZipHeader() { Reset(); }

  // Starts a new header.
  void Reset() {
    parse_state_ = IN_HEADER_ID1;
    pending_flags_ = 0;
    extra_left_ = 0;
  }

  // Feeds the next inbuf_len (>= 0) bytes. On kHeaderComplete *header_end
  // points at the first byte after the header, inside this piece or at its
  // end. On kHeaderInvalid the state is left as it was before the bad byte.
  Status ReadMore(const char* inbuf, int inbuf_len, const char** header_end);

 private:
  // The position in the header, in order.
  enum State {
    IN_HEADER_ID1,
    IN_HEADER_ID2,
    IN_HEADER_CM,
    IN_HEADER_FLG,
    IN_HEADER_MTIME_BYTE_0,
    IN_HEADER_MTIME_BYTE_1,
    IN_HEADER_MTIME_BYTE_2,
    IN_HEADER_MTIME_BYTE_3,
    IN_HEADER_XFL,
    IN_HEADER_OS,
    IN_XLEN_BYTE_0,
    IN_XLEN_BYTE_1,
    IN_FEXTRA,
    IN_FNAME,
    IN_FCOMMENT,
    IN_FHCRC_BYTE_0,
    IN_FHCRC_BYTE_1,
    IN_DONE,
  };

  // The optional parts of the FLG byte.
  static constexpr uint8 FLAG_FHCRC = 0x02;
  static constexpr uint8 FLAG_FEXTRA = 0x04;
  static constexpr uint8 FLAG_FNAME = 0x08;
  static constexpr uint8 FLAG_FCOMMENT = 0x10;

  int parse_state_;
  uint8 pending_flags_;  // optional parts still to skip
  uint16 extra_left_;    // bytes of FEXTRA still to skip
};

#endif  // BASE_GZIPHEADER_H_
