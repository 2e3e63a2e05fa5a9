// The object registry: every algorithm, attribute, extension and curve is
// known by a small integer (its NID), a short name, a long name and the DER
// content octets of its OBJECT IDENTIFIER. A constant table of 949 slots
// answers for the built-in objects; OBJ_create adds objects at run time.
//
//   int nid = OBJ_txt2nid("2.5.4.3");             // 13, commonName
//   const char* name = OBJ_nid2ln(nid);          // "commonName"
//   char text[80];
//   OBJ_obj2txt(text, sizeof(text), OBJ_nid2obj(nid), 1);  // "2.5.4.3"
//
// Records handed out are shared and read-only. Every entry point may be
// called from any thread: the added objects sit behind a reader-writer
// lock, the built-in table needs none.
#ifndef CRYPTO_OBJ_OBJ_H_
#define CRYPTO_OBJ_OBJ_H_

#include "crypto/asn1/a_object.h"
#include "crypto/bytestring/bytestring.h"

extern "C" {

#define NID_undef 0
// The reason of the object library: a NID with no object.
#define OBJ_R_UNKNOWN_NID 100

// The object of the NID: the built-in record itself, or the added one;
// null with OBJ_R_UNKNOWN_NID queued for an empty slot or an unknown NID.
ASN1_OBJECT* OBJ_nid2obj(int nid);
// Its short or long name; null (error queued) without an object.
const char* OBJ_nid2sn(int nid);
const char* OBJ_nid2ln(int nid);
// The NID of an exact, case-sensitive name (added objects first), or 0.
int OBJ_sn2nid(const char* short_name);
int OBJ_ln2nid(const char* long_name);
// The NID of the object whose content octets cbs holds, or 0.
int OBJ_cbs2nid(const CBS* cbs);
// The NID of a name or dotted-decimal text, or 0.
int OBJ_txt2nid(const char* text);

// The NID stored in the record, else the one registered for its content
// octets, else 0. Queues nothing.
int OBJ_obj2nid(const ASN1_OBJECT* obj);
// Length difference when the lengths differ, else memcmp of the octets.
int OBJ_cmp(const ASN1_OBJECT* a, const ASN1_OBJECT* b);
// A heap copy (octets and names); a record that is not heap memory (a
// built-in one) is returned itself. Free the result with ASN1_OBJECT_free.
ASN1_OBJECT* OBJ_dup(const ASN1_OBJECT* obj);

// The object of a name (unless numeric_only) or of dotted-decimal text:
// for a name the registry's shared record, for text a new heap record
// with NID 0 and no names. Null with an error queued.
ASN1_OBJECT* OBJ_txt2obj(const char* text, int numeric_only);
// Writes the object's long name (else short name) when it has a NID and
// always_numeric is 0, else its dotted numbers, snprintf-like into out
// (null, or out_len bytes, NUL-terminated while out_len > 0; a negative
// out_len counts as no buffer). Returns the length of the whole text, 0
// for a null object or one without octets, or -1 for octets ending inside
// an arc.
int OBJ_obj2txt(char* out, int out_len, const ASN1_OBJECT* obj, int always_numeric);

// Appends the DER OBJECT IDENTIFIER of the NID (empty contents for an
// object without octets) and flushes cbb: 1, or 0.
int OBJ_nid2cbb(CBB* cbb, int nid);

// Registers a new object from dotted-decimal text and optional names; the
// new NID (from 949 up, each call taking the next), or 0. Its names and
// octets shadow equal ones of earlier objects in the lookups.
int OBJ_create(const char* oid, const char* short_name, const char* long_name);

// The digest and key-type NIDs of a signature algorithm (outputs may be
// null): 1, or 0 when the NID is not one (outputs untouched). A digest of 0
// means the algorithm's parameters name it.
int OBJ_find_sigid_algs(int sign_nid, int* out_digest_nid, int* out_pkey_nid);
// The signature algorithm of a digest and key type: 1, or 0.
int OBJ_find_sigid_by_algs(int* out_sign_nid, int digest_nid, int pkey_nid);

}  // extern "C"

#endif  // CRYPTO_OBJ_OBJ_H_
