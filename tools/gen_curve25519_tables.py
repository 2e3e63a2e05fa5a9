#!/usr/bin/env python3
"""Writes the constant data of the edwards25519 group arithmetic:
crypto/curve25519/curve25519_tables.inc in the five 51-bit limb form of
the field kernels (each value canonical, below p), and
crypto/curve25519/spake25519_tables.inc with the SPAKE2 comb tables:

  kD, kD2, kSqrtM1          d = -121665/121666, 2d and 2^((p-1)/4)
  k25519Precomp[32][8]      entry j of row i: (j + 1) * 256^i * B as
                            (y + x, y - x, 2dxy)
  kBi[8]                    entry j: (2j + 1) * B in the same form
  kSpakeMSmallPrecomp,      comb tables of the SPAKE2 points M and N:
  kSpakeNSmallPrecomp       15 entries of affine x then y (32 bytes each,
                            little-endian); entry k - 1 holds the sum of
                            2^(64 j) P over the bits j of k

M and N are hashed to the curve from the recorded seeds below: the first
counter c (one byte after the seed) whose SHA-512 digest's first 32 bytes
decode as a canonical point encoding gives that point times 8 (the
prime-order subgroup), so nobody knows their discrete logarithms. SHA-512
is computed here in plain Python.

  tools/gen_curve25519_tables.py            rewrite the file
  tools/gen_curve25519_tables.py --check    exit 1 if it is stale
"""

import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUTPUT = os.path.join(ROOT, "crypto", "curve25519", "curve25519_tables.inc")
SPAKE_OUTPUT = os.path.join(ROOT, "crypto", "curve25519", "spake25519_tables.inc")

SPAKE_M_SEED = b"quarrow edwards25519 SPAKE2 point M"
SPAKE_N_SEED = b"quarrow edwards25519 SPAKE2 point N"

P = 2**255 - 19
D = -121665 * pow(121666, P - 2, P) % P
SQRTM1 = pow(2, (P - 1) // 4, P)
MASK51 = 2**51 - 1
MASK64 = 2**64 - 1


# --- SHA-512 (FIPS 180-4) ---------------------------------------------------

def _primes(n):
    out, k = [], 2
    while len(out) < n:
        if all(k % q for q in out):
            out.append(k)
        k += 1
    return out


def _icbrt(n):
    x = 1 << ((n.bit_length() + 2) // 3)
    while True:
        y = (2 * x + n // (x * x)) // 3
        if y >= x:
            break
        x = y
    while x * x * x > n:
        x -= 1
    while (x + 1) ** 3 <= n:
        x += 1
    return x


def _isqrt(n):
    x = 1 << ((n.bit_length() + 1) // 2)
    while True:
        y = (x + n // x) // 2
        if y >= x:
            return x
        x = y


_K = [_icbrt(q << 192) & MASK64 for q in _primes(80)]
_H0 = [_isqrt(q << 128) & MASK64 for q in _primes(8)]


def _rotr(x, n):
    return ((x >> n) | (x << (64 - n))) & MASK64


def sha512(data):
    h = list(_H0)
    msg = data + b"\x80" + b"\x00" * ((111 - len(data)) % 128) + (8 * len(data)).to_bytes(16, "big")
    for off in range(0, len(msg), 128):
        w = [int.from_bytes(msg[off + 8 * i:off + 8 * i + 8], "big") for i in range(16)]
        for i in range(16, 80):
            s0 = _rotr(w[i - 15], 1) ^ _rotr(w[i - 15], 8) ^ (w[i - 15] >> 7)
            s1 = _rotr(w[i - 2], 19) ^ _rotr(w[i - 2], 61) ^ (w[i - 2] >> 6)
            w.append((w[i - 16] + s0 + w[i - 7] + s1) & MASK64)
        a, b, c, d, e, f, g, hh = h
        for i in range(80):
            t1 = (hh + (_rotr(e, 14) ^ _rotr(e, 18) ^ _rotr(e, 41)) + ((e & f) ^ (~e & g)) + _K[i] + w[i]) & MASK64
            t2 = ((_rotr(a, 28) ^ _rotr(a, 34) ^ _rotr(a, 39)) + ((a & b) ^ (a & c) ^ (b & c))) & MASK64
            a, b, c, d, e, f, g, hh = (t1 + t2) & MASK64, a, b, c, (d + t1) & MASK64, e, f, g
        h = [(x + y) & MASK64 for x, y in zip(h, [a, b, c, d, e, f, g, hh])]
    return b"".join(x.to_bytes(8, "big") for x in h)


# --- edwards25519 in affine coordinates ---------------------------------------

def inv(x):
    return pow(x, P - 2, P)


def recover_x(y, sign):
    """The x with the given low bit for y, or None."""
    u, v = (y * y - 1) % P, (D * y * y + 1) % P
    x = u * pow(v, 3, P) * pow(u * pow(v, 7, P), (P - 5) // 8, P) % P
    if (v * x * x - u) % P != 0:
        if (v * x * x + u) % P != 0:
            return None
        x = x * SQRTM1 % P
    if x & 1 != sign:
        x = (P - x) % P
    if x == 0 and sign:
        return None
    return x


def add(a, b):
    (x1, y1), (x2, y2) = a, b
    t = D * x1 * x2 * y1 * y2 % P
    return ((x1 * y2 + y1 * x2) * inv(1 + t) % P, (y1 * y2 + x1 * x2) * inv(1 - t) % P)


def mul(k, point):
    r, q = (0, 1), point
    while k:
        if k & 1:
            r = add(r, q)
        q = add(q, q)
        k >>= 1
    return r


BASE_Y = 4 * inv(5) % P
BASE = (recover_x(BASE_Y, 0), BASE_Y)


def hash_to_point(seed):
    for counter in range(256):
        enc = sha512(seed + bytes([counter]))[:32]
        y = int.from_bytes(enc, "little")
        sign, y = y >> 255, y & (2**255 - 1)
        if y >= P:
            continue
        x = recover_x(y, sign)
        if x is None:
            continue
        point = mul(8, (x, y))
        if point != (0, 1):
            return point
    raise SystemExit("no point for seed %r" % seed)


# --- output -------------------------------------------------------------------

def limbs(v):
    return "{{%s}}" % ", ".join("0x%xull" % ((v >> (51 * i)) & MASK51) for i in range(5))


def precomp(point):
    x, y = point
    return "{%s, %s, %s}" % (limbs((y + x) % P), limbs((y - x) % P), limbs(2 * D * x * y % P))


def comb_table(point):
    entries = []
    for k in range(1, 16):
        acc = (0, 1)
        for j in range(4):
            if k >> j & 1:
                acc = add(acc, mul(2**(64 * j), point))
        entries.append(acc[0].to_bytes(32, "little") + acc[1].to_bytes(32, "little"))
    data = b"".join(entries)
    rows = []
    for off in range(0, len(data), 16):
        rows.append("    " + ", ".join("0x%02x" % b for b in data[off:off + 16]) + ",")
    return "\n".join(rows)


def generate():
    out = ["// Generated by tools/gen_curve25519_tables.py; do not edit.", ""]
    out.append("constexpr fe kD = %s;" % limbs(D))
    out.append("constexpr fe kD2 = %s;" % limbs(2 * D % P))
    out.append("constexpr fe kSqrtM1 = %s;" % limbs(SQRTM1))
    out.append("")
    out.append("constexpr ge_precomp k25519Precomp[32][8] = {")
    for i in range(32):
        row_base = mul(256**i, BASE)
        out.append("    {")
        point = row_base
        for j in range(8):
            out.append("        %s," % precomp(point))
            point = add(point, row_base)
        out.append("    },")
    out.append("};")
    out.append("")
    out.append("constexpr ge_precomp kBi[8] = {")
    twice = add(BASE, BASE)
    point = BASE
    for j in range(8):
        out.append("    %s," % precomp(point))
        point = add(point, twice)
    out.append("};")
    out.append("")
    return "\n".join(out)


def generate_spake():
    out = ["// Generated by tools/gen_curve25519_tables.py; do not edit.", ""]
    for name, seed in (("kSpakeMSmallPrecomp", SPAKE_M_SEED), ("kSpakeNSmallPrecomp", SPAKE_N_SEED)):
        out.append("// The comb table of the point hashed from %r." % seed.decode())
        out.append("constexpr uint8_t %s[15 * 64] = {" % name)
        out.append(comb_table(hash_to_point(seed)))
        out.append("};")
        out.append("")
    return "\n".join(out)


def main():
    assert sha512(b"abc").hex().startswith("ddaf35a193617aba"), "SHA-512 self-test"
    outputs = ((OUTPUT, generate()), (SPAKE_OUTPUT, generate_spake()))
    if "--check" in sys.argv[1:]:
        for path, text in outputs:
            with open(path) as f:
                if f.read() != text:
                    print("%s is stale: run tools/gen_curve25519_tables.py" % path)
                    return 1
        return 0
    for path, text in outputs:
        with open(path, "w") as f:
            f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
