#!/usr/bin/env python3
"""Writes crypto/aes/vpaes_constants.inc: the 49 constant vectors of the
vector-permute AES kernels (crypto/aes/asm/vpaes_x86_64.cc).

The kernels keep every state byte in a tower basis of GF(2^8): the byte
16*i + k stands for i*T + k, with i and k in GF(16) = GF(2)[x]/(x^4+x+1)
and T^2 = 2*T + 2. In that basis the inverse of a byte follows from its two
halves through 16-entry lookups alone:
  j = i ^ k, iak = 1/i ^ 2/k, jak = 1/j ^ 2/k,
  io = 1/iak ^ j, jo = 1/jak ^ i,
where 1/0 and 2/0 are 0x80 (a shuffle index with the top bit set reads
zero). Every value the cipher needs from the inverse (S-box output, its
double, the InvMixColumns multiples) is a GF(2)-linear function of it and
is read as table1[io] ^ table2[jo]; the table pairs are solved for here.
Byte permutations fold ShiftRows into MixColumns, so the state is never
shifted between rounds.

The script checks its tables by running the kernels' steps in Python on
the FIPS 197 appendix C examples before writing anything.

  tools/gen_vpaes_constants.py            rewrite the file
  tools/gen_vpaes_constants.py --check    exit 1 if it is stale
"""

import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUTPUT = os.path.join(ROOT, "crypto", "aes", "vpaes_constants.inc")


def gmul(a, b, poly=0x11B, bits=8):
    r = 0
    while b:
        if b & 1:
            r ^= a
        b >>= 1
        a <<= 1
        if a >> bits:
            a ^= poly
    return r


def g16(a, b):
    return gmul(a, b, 0x13, 4)


INV16 = [0] + [next(y for y in range(1, 16) if g16(x, y) == 1) for x in range(1, 16)]
A = 2  # T^2 + A*T + A is irreducible over GF(16)
assert all(g16(t, t) ^ g16(A, t) ^ A for t in range(16))


def tmul(x, y):
    i1, k1, i2, k2 = x >> 4, x & 15, y >> 4, y & 15
    ii = g16(i1, i2)
    return ((g16(ii, A) ^ g16(i1, k2) ^ g16(k1, i2)) << 4) | (g16(ii, A) ^ g16(k1, k2))


def tpow(x, n):
    r = 1
    for _ in range(n):
        r = tmul(r, x)
    return r


# The image of the AES generator x: the smallest root of x^8+x^4+x^3+x+1.
BETA = next(b for b in range(2, 256)
            if tpow(b, 8) ^ tpow(b, 4) ^ tpow(b, 3) ^ b ^ 1 == 0)


def linear(images):
    """The GF(2)-linear byte map with the given images of bits 0..7."""
    table = []
    for x in range(256):
        v = 0
        for n in range(8):
            if x >> n & 1:
                v ^= images[n]
        table.append(v)
    return table


M = linear([tpow(BETA, n) for n in range(8)])  # standard -> tower
MINV = [0] * 256
for x in range(256):
    MINV[M[x]] = x
assert sorted(MINV) == list(range(256))
GINV = [0] + [next(y for y in range(1, 256) if gmul(x, y) == 1) for x in range(1, 256)]


def rotl8(x, n):
    return ((x << n) | (x >> (8 - n))) & 0xFF


AFF = [x ^ rotl8(x, 1) ^ rotl8(x, 2) ^ rotl8(x, 3) ^ rotl8(x, 4) for x in range(256)]
AFFINV = [0] * 256
for x in range(256):
    AFFINV[AFF[x]] = x
SBOX = [AFF[GINV[x]] ^ 0x63 for x in range(256)]
assert SBOX[0x53] == 0xED and SBOX[0] == 0x63
DEC = [M[AFFINV[x]] for x in range(256)]  # standard -> decryption basis


def pshufb(table, idx):
    return [0 if i & 0x80 else table[i & 15] for i in idx]


def halves(f):
    return [f[n] for n in range(16)], [f[n << 4] for n in range(16)]


INV = [0x80] + INV16[1:]
AK = [0x80] + [g16(A, INV16[n]) for n in range(1, 16)]


def io_jo(y):
    i, k = y >> 4, y & 15
    j = i ^ k
    ak = AK[k]
    iak = INV[i] ^ ak
    jak = INV[j] ^ ak
    io = (0 if iak & 0x80 else INV[iak & 15]) ^ j
    jo = (0 if jak & 0x80 else INV[jak & 15]) ^ i
    return io, jo


def solve_pair(target):
    """Tables t1, t2 with t1[io] ^ t2[jo] == target[y] for every byte y."""
    pivots = {}
    for y in range(256):
        io, jo = io_jo(y)
        mask = 0
        if not io & 0x80:
            mask |= 1 << (io & 15)
        if not jo & 0x80:
            mask |= 1 << (16 + (jo & 15))
        rhs = target[y]
        for b, (pm, pr) in pivots.items():
            if mask >> b & 1:
                mask ^= pm
                rhs ^= pr
        if mask == 0:
            assert rhs == 0, "no table pair gives this map"
            continue
        b = mask.bit_length() - 1
        for bb in list(pivots):
            pm, pr = pivots[bb]
            if pm >> b & 1:
                pivots[bb] = (pm ^ mask, pr ^ rhs)
        pivots[b] = (mask, rhs)
    sol = [0] * 32
    for b, (_, pr) in pivots.items():
        sol[b] = pr
    t1, t2 = sol[:16], sol[16:]
    for y in range(256):
        io, jo = io_jo(y)
        got = (0 if io & 0x80 else t1[io & 15]) ^ (0 if jo & 0x80 else t2[jo & 15])
        assert got == target[y]
    return t1, t2


def out_pair(f):
    """Pair reading f(inverse) from a tower-basis byte."""
    return solve_pair([f(GINV[MINV[y]]) for y in range(256)])


# Byte permutations, as shuffle index vectors (out[i] = in[p[i]]); the
# state is column-major, byte 4*column + row.
def compose(p, q):  # first q, then p
    return [q[p[i]] for i in range(16)]


IDENT = list(range(16))
SR = [(i + 4 * (i % 4)) % 16 for i in range(16)]
ROT1 = [4 * (i // 4) + (i % 4 + 1) % 4 for i in range(16)]
ROT3 = [4 * (i // 4) + (i % 4 + 3) % 4 for i in range(16)]


def power(p, n):
    r = IDENT
    for _ in range(n % 4):
        r = compose(p, r)
    return r


def conj(p, k):  # SR^-k, p, SR^k applied right to left
    return compose(power(SR, 4 - k), compose(p, power(SR, k)))


RCON = [1, 2, 4, 8, 16, 32, 64, 128, 0x1B, 0x36]


def build():
    v = []
    v += [INV, AK]
    v += [[0x0F] * 16]
    v += list(halves(M))
    v += list(out_pair(lambda s: M[AFF[s]]))
    v += list(out_pair(lambda s: M[gmul(2, AFF[s])]))
    v += list(out_pair(lambda s: AFF[s]))
    v += [conj(ROT1, k) for k in range(4)]
    v += [conj(ROT3, k) for k in range(4)]
    v += [power(SR, k) for k in range(4)]
    rc = [0] * 16
    for n, c in enumerate(RCON):
        rc[15 - n] = M[c]
    v += [rc]
    v += [[M[0x63]] * 16]
    v += list(halves(MINV))
    v += list(halves([DEC[MINV[y]] for y in range(256)]))
    for c in (9, 13, 11, 14):
        v += list(halves([DEC[gmul(c, MINV[y])] for y in range(256)]))
    v += list(halves(DEC))
    for c in (9, 13, 11, 14):
        v += list(out_pair(lambda s, c=c: DEC[gmul(c, s)]))
    v += list(out_pair(lambda s: s))
    assert len(v) == 49 and all(len(x) == 16 for x in v)
    return v


V = build()
(K_INV, K_AK, K_S0F, K_IPT_LO, K_IPT_HI, K_SB1_1, K_SB1_2, K_SB2_1, K_SB2_2, K_SBO_1,
 K_SBO_2) = range(11)
K_MC_FORWARD, K_MC_BACKWARD, K_SR, K_RCON, K_S63 = 11, 15, 19, 23, 24
K_OPT, K_DESKEW, K_DKS, K_DIPT, K_DSB = 25, 27, 29, 37, 39


def xor(a, b):
    return [x ^ y for x, y in zip(a, b)]


def lookup(lo, hi, s):
    return xor(pshufb(V[lo], [b & 15 for b in s]), pshufb(V[hi], [b >> 4 for b in s]))


def out(t, s):
    ij = [io_jo(b) for b in s]
    return xor(pshufb(V[t], [x[0] for x in ij]), pshufb(V[t + 1], [x[1] for x in ij]))


# --- The kernels' steps, to check the tables ---------------------------------

def sub_word_core(w):  # S-box of four tower-basis bytes
    return xor(out(K_SB1_1, w), V[K_S63][:4])


def expand(key):
    """Round keys in the tower basis (lists of 16 bytes)."""
    nk = len(key) // 4
    nr = nk + 6
    words = [[M[b] for b in key[4 * i:4 * i + 4]] for i in range(nk)]
    for i in range(nk, 4 * (nr + 1)):
        t = words[i - 1]
        if i % nk == 0:
            t = sub_word_core(t[1:] + t[:1])
            t = [t[0] ^ V[K_RCON][15 - (i // nk - 1)]] + t[1:]
        elif nk > 6 and i % nk == 4:
            t = sub_word_core(t)
        words.append(xor(words[i - nk], t))
    return [sum(words[4 * r:4 * r + 4], []) for r in range(nr + 1)], nr


def enc_schedule(key):
    rk, nr = expand(key)
    slots = [rk[0]]
    for r in range(1, nr):
        slots.append(pshufb(xor(rk[r], V[K_S63]), V[K_SR + (4 - r % 4) % 4]))
    last = pshufb(xor(rk[nr], V[K_S63]), V[K_SR + nr % 4])
    slots.append(lookup(K_OPT, K_OPT + 1, last))
    return slots, nr


def dec_key_map(k):
    acc = lookup(K_DKS, K_DKS + 1, k)
    for n in range(1, 4):
        acc = xor(pshufb(acc, V[K_MC_FORWARD]), lookup(K_DKS + 2 * n, K_DKS + 2 * n + 1, k))
    return acc


def dec_schedule(key):
    rk, nr = expand(key)
    slots = [None] * (nr + 1)
    slots[nr] = pshufb(list(key[:16]), V[K_SR + nr % 4])
    slots[0] = lookup(K_DESKEW, K_DESKEW + 1, xor(rk[nr], V[K_S63]))
    for r in range(1, nr):
        slots[r] = pshufb(dec_key_map(xor(rk[nr - r], V[K_S63])), V[K_SR + r % 4])
    return slots, nr


def encrypt(slots, nr, block):
    s = xor(lookup(K_IPT_LO, K_IPT_HI, block), slots[0])
    for r in range(1, nr):
        a = out(K_SB1_1, s)
        a2 = out(K_SB2_1, s)
        f, b = V[K_MC_FORWARD + r % 4], V[K_MC_BACKWARD + r % 4]
        t = xor(pshufb(a, f), a2)             # 2A + B
        u = xor(t, pshufb(a, b))              # 2A + B + D
        s = xor(xor(pshufb(t, f), u), slots[r])  # 2A + 3B + C + D
    s = xor(out(K_SBO_1, s), slots[nr])
    return pshufb(s, V[K_SR + nr % 4])


def decrypt(slots, nr, block):
    s = xor(lookup(K_DIPT, K_DIPT + 1, block), slots[0])
    for r in range(1, nr):
        g = V[K_MC_FORWARD + (4 - r % 4) % 4]
        acc = out(K_DSB, s)
        for n in range(1, 4):
            acc = xor(pshufb(acc, g), out(K_DSB + 2 * n, s))
        s = xor(acc, slots[r])
    s = xor(out(K_DSB + 8, s), slots[nr])
    return pshufb(s, V[K_SR + nr % 4])


def check():
    plain = bytes(range(0, 256, 17))
    cases = [
        ("000102030405060708090a0b0c0d0e0f", "69c4e0d86a7b0430d8cdb78070b4c55a"),
        ("000102030405060708090a0b0c0d0e0f1011121314151617",
         "dda97ca4864cdfe06eaf70a0ec0d7191"),
        ("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f",
         "8ea2b7ca516745bfeafc49904b496089"),
    ]
    for key, want in cases:
        key = bytes.fromhex(key)
        slots, nr = enc_schedule(key)
        assert bytes(encrypt(slots, nr, list(plain))).hex() == want, key.hex()
        slots, nr = dec_schedule(key)
        assert bytes(decrypt(slots, nr, list(bytes.fromhex(want)))) == plain, key.hex()


def render():
    names = ["inversion"] * 2 + ["nibble mask"] + ["input map"] * 2 + \
        ["S-box output, encryption"] * 6 + ["MixColumns forward"] * 4 + \
        ["MixColumns backward"] * 4 + ["ShiftRows powers"] * 4 + \
        ["round constants", "constant: image of 0x63"] + ["output map"] * 2 + \
        ["deskew"] * 2 + ["decryption key maps"] * 8 + ["decryption input map"] * 2 + \
        ["S-box output, decryption"] * 10
    lines = ["// Generated by tools/gen_vpaes_constants.py; do not edit.", ""]
    last = None
    for name, vec in zip(names, V):
        if name != last:
            lines.append("// %s" % name)
            last = name
        lines.append("{" + ", ".join("0x%02x" % b for b in vec) + "},")
    return "\n".join(lines) + "\n"


def main():
    check()
    text = render()
    if "--check" in sys.argv[1:]:
        with open(OUTPUT) as f:
            if f.read() != text:
                print("%s is stale: run tools/gen_vpaes_constants.py" % OUTPUT)
                return 1
        return 0
    with open(OUTPUT, "w") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
