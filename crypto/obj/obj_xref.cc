#include <stddef.h>

#include "crypto/obj/obj.h"
#include "crypto/obj/obj_dat.h"

namespace {

int nid_triple_cmp_by_sign_id(int sign_id, const nid_triple& t) { return sign_id - t.sign_id; }

int nid_triple_cmp_by_digest_and_hash(int digest_nid, int pkey_nid, const nid_triple& t) {
  if (digest_nid != t.hash_id) return digest_nid - t.hash_id;
  return pkey_nid - t.pkey_id;
}

}  // namespace

int OBJ_find_sigid_algs(int sign_nid, int* out_digest_nid, int* out_pkey_nid) {
  size_t lo = 0, hi = kSigoidSrtLen;
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    const int c = nid_triple_cmp_by_sign_id(sign_nid, sigoid_srt[mid]);
    if (c == 0) {
      if (out_digest_nid != nullptr) *out_digest_nid = sigoid_srt[mid].hash_id;
      if (out_pkey_nid != nullptr) *out_pkey_nid = sigoid_srt[mid].pkey_id;
      return 1;
    }
    if (c < 0) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return 0;
}

int OBJ_find_sigid_by_algs(int* out_sign_nid, int digest_nid, int pkey_nid) {
  // The index leaves out the algorithms without a digest, so 0 never
  // matches.
  size_t lo = 0, hi = kSigoidSrtXrefLen;
  while (lo < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    const int c = nid_triple_cmp_by_digest_and_hash(digest_nid, pkey_nid, *sigoid_srt_xref[mid]);
    if (c == 0) {
      if (out_sign_nid != nullptr) *out_sign_nid = sigoid_srt_xref[mid]->sign_id;
      return 1;
    }
    if (c < 0) {
      hi = mid;
    } else {
      lo = mid + 1;
    }
  }
  return 0;
}
