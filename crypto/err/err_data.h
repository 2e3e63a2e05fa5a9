// The generated reason table of the error queue (err_data.cc, written by
// tools/gen_crypto_err_data.py): values library << 26 | reason << 15 |
// offset, sorted, where offset locates the reason's text in the block of
// NUL-terminated texts. Constant data, readable from any thread.
#ifndef CRYPTO_ERR_ERR_DATA_H_
#define CRYPTO_ERR_ERR_DATA_H_

#include <stddef.h>
#include <stdint.h>

extern const uint32_t kTesselReasonValues[];
extern const size_t kTesselReasonValuesLen;
extern const char kTesselReasonStringData[];

#endif  // CRYPTO_ERR_ERR_DATA_H_
