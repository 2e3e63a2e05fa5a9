// The DER BOOLEAN element: universal tag 1, one content byte.
// Stateless: safe from any thread.
#ifndef CRYPTO_ASN1_A_BOOL_H_
#define CRYPTO_ASN1_A_BOOL_H_

extern "C" {

// Writes 01 01 and the low byte of value (0xff for true, 0 for false) at
// *pp, which advances; returns 3, also without pp.
int i2d_ASN1_BOOLEAN(int value, unsigned char** pp);
// Reads a BOOLEAN element of at most length bytes at *pp: its content byte
// as is (0-255), also stored in *out when given; *pp advances. -1 on
// failure (BAD_OBJECT_HEADER, EXPECTING_A_BOOLEAN, BOOLEAN_IS_WRONG_LENGTH)
// with *pp unchanged.
int d2i_ASN1_BOOLEAN(int* out, const unsigned char** pp, long length);

}  // extern "C"

#endif  // CRYPTO_ASN1_A_BOOL_H_
