// One UTF-8 character read or written, in the six-byte form of the older
// definition (values up to 0x7FFFFFFF, surrogates allowed), as the ASN.1
// string conversions need it. No state: safe from any thread.
#ifndef CRYPTO_ASN1_A_UTF8_H_
#define CRYPTO_ASN1_A_UTF8_H_

extern "C" {

// Reads the character at bytes (len bytes readable) into *value. The bytes
// used (1 to 6); 0 for an empty input; -1 truncated, -2 a bad first byte,
// -3 a bad following byte, -4 an overlong form. *value is set only on
// success.
int UTF8_getc(const unsigned char* bytes, int len, unsigned long* value);
// Writes value into out (room bytes). The bytes written (1 to 6), or -1
// when they do not fit. A null out only counts.
int UTF8_putc(unsigned char* out, int room, unsigned long value);

}  // extern "C"

#endif  // CRYPTO_ASN1_A_UTF8_H_
