#include "base/gzipheader.h"

#include <string.h>

#include <algorithm>

#include "base/logging.h"

GZipHeader::Status GZipHeader::ReadMore(const char* inbuf, int inbuf_len,
                                        const char** header_end) {
  CHECK_GE(inbuf_len, 0);
  const uint8* pos = reinterpret_cast<const uint8*>(inbuf);
  const uint8* const end = pos + inbuf_len;

  while (pos < end) {
    switch (parse_state_) {
      case IN_HEADER_ID1:
        if (*pos != 0x1F) return kHeaderInvalid;
        ++pos;
        ++parse_state_;
        break;
      case IN_HEADER_ID2:
        if (*pos != 0x8B) return kHeaderInvalid;
        ++pos;
        ++parse_state_;
        break;
      case IN_HEADER_CM:
        if (*pos != 8) return kHeaderInvalid;  // deflate
        ++pos;
        ++parse_state_;
        break;
      case IN_HEADER_FLG:
        // FTEXT and the reserved bits are dropped without complaint.
        pending_flags_ =
            *pos & (FLAG_FHCRC | FLAG_FEXTRA | FLAG_FNAME | FLAG_FCOMMENT);
        ++pos;
        ++parse_state_;
        break;
      case IN_HEADER_MTIME_BYTE_0:
      case IN_HEADER_MTIME_BYTE_1:
      case IN_HEADER_MTIME_BYTE_2:
      case IN_HEADER_MTIME_BYTE_3:
      case IN_HEADER_XFL:
      case IN_HEADER_OS:
        ++pos;
        ++parse_state_;
        break;
      case IN_XLEN_BYTE_0:
        if ((pending_flags_ & FLAG_FEXTRA) == 0) {
          parse_state_ = IN_FNAME;
          break;
        }
        extra_left_ = *pos;
        ++pos;
        ++parse_state_;
        break;
      case IN_XLEN_BYTE_1:
        extra_left_ = static_cast<uint16>(extra_left_ + (*pos << 8));
        ++pos;
        ++parse_state_;
        break;
      case IN_FEXTRA: {
        const int skip = std::min<int>(extra_left_, end - pos);
        pos += skip;
        extra_left_ = static_cast<uint16>(extra_left_ - skip);
        if (extra_left_ == 0) {
          pending_flags_ &= ~FLAG_FEXTRA;
          parse_state_ = IN_FNAME;
        }
        break;
      }
      case IN_FNAME:
      case IN_FCOMMENT: {
        const uint8 flag =
            parse_state_ == IN_FNAME ? FLAG_FNAME : FLAG_FCOMMENT;
        if ((pending_flags_ & flag) != 0) {
          const void* nul = memchr(pos, '\0', end - pos);
          if (nul == nullptr) {
            pos = end;  // the text goes on in the next piece
            break;
          }
          pos = static_cast<const uint8*>(nul) + 1;
          pending_flags_ &= ~flag;
        }
        ++parse_state_;
        break;
      }
      case IN_FHCRC_BYTE_0:
        if ((pending_flags_ & FLAG_FHCRC) == 0) {
          parse_state_ = IN_DONE;
          break;
        }
        ++pos;
        ++parse_state_;
        break;
      case IN_FHCRC_BYTE_1:
        ++pos;
        pending_flags_ &= ~FLAG_FHCRC;
        ++parse_state_;
        break;
      case IN_DONE:
        *header_end = reinterpret_cast<const char*>(pos);
        return kHeaderComplete;
    }
  }

  if (parse_state_ >= IN_XLEN_BYTE_0 && pending_flags_ == 0) {
    *header_end = reinterpret_cast<const char*>(pos);
    return kHeaderComplete;
  }
  return kHeaderIncomplete;
}
