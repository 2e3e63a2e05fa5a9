// Prints digests, MACs and AES/GCM seals of deterministic inputs from the
// JDK's providers, and big-number results from BigInteger, one per line,
// for the crypto tests to compare with. Numbers are signed hexadecimal.
//   digest <algorithm> <length> <hex>
//   mac <algorithm> <key length> <length> <hex>
//   gcm <key bits> <iv length> <aad length> <length> <hex of ciphertext and tag>
//   bn <add|sub|cmp> <a> <b> <a + b, a - b or the sign of a - b>
//   bn <mul|sqr> <words> <a> <b> <a * b or a * a>
//   bn <muladd|mul1> <words> <r> <a> <w> <r + a * w or a * w>
//   bn div <h> <l> <d> <(h * 2^64 + l) / d>
//   bn divmod <a> <b> <a / b truncated> <remainder>
//   bn modexp <a> <p> <m> <a^p mod m>
//   bn modexp2 <a1> <p1> <a2> <p2> <m> <a1^p1 * a2^p2 mod m>
import javax.crypto.Cipher;
import javax.crypto.Mac;
import javax.crypto.spec.GCMParameterSpec;
import javax.crypto.spec.SecretKeySpec;
import java.math.BigInteger;
import java.security.MessageDigest;

public class CryptoOracle {
  // Byte i of a fixture: (i * mul + add) mod 256.
  static byte[] bytes(int n, int mul, int add) {
    byte[] b = new byte[n];
    for (int i = 0; i < n; i++) b[i] = (byte) (i * mul + add);
    return b;
  }

  static String hex(byte[] b) {
    StringBuilder s = new StringBuilder();
    for (byte x : b) s.append(String.format("%02x", x & 0xff));
    return s.toString();
  }

  // A non-negative number of n bytes: the fixture bytes, big-endian.
  static BigInteger num(int n, int mul, int add) {
    return new BigInteger(1, bytes(n, mul, add));
  }

  static String h(BigInteger x) {
    return x.toString(16);
  }

  static void bigNumbers() {
    // (mul, add) shapes: mixed bytes, all ones (long carries), zeros but the
    // last byte.
    int[][] shapes = {{31, 7}, {0, 255}, {13, 1}};
    int[] sizes = {0, 1, 7, 8, 9, 16, 31, 32, 33, 65};
    for (int na : sizes) {
      for (int nb : sizes) {
        for (int sa = 0; sa < 2; sa++) {
          for (int sb = 0; sb < 2; sb++) {
            for (int signs = 0; signs < 4; signs++) {
              BigInteger a = num(na, shapes[sa][0], shapes[sa][1]);
              BigInteger b = num(nb, shapes[sb + 1][0], shapes[sb + 1][1]);
              if ((signs & 1) != 0) a = a.negate();
              if ((signs & 2) != 0) b = b.negate();
              System.out.println("bn add " + h(a) + " " + h(b) + " " + h(a.add(b)));
              System.out.println("bn sub " + h(a) + " " + h(b) + " " + h(a.subtract(b)));
              System.out.println("bn cmp " + h(a) + " " + h(b) + " " + a.compareTo(b));
            }
          }
        }
      }
    }
    BigInteger two64 = BigInteger.ONE.shiftLeft(64);
    for (int words : new int[] {4, 8}) {
      for (int[] sa : shapes) {
        for (int[] sb : shapes) {
          BigInteger a = num(8 * words, sa[0], sa[1]);
          BigInteger b = num(8 * words, sb[0], sb[1] + 3);
          System.out.println("bn mul " + words + " " + h(a) + " " + h(b) + " " + h(a.multiply(b)));
        }
        BigInteger a = num(8 * words, sa[0], sa[1]);
        System.out.println("bn sqr " + words + " " + h(a) + " " + h(a) + " " + h(a.multiply(a)));
      }
    }
    BigInteger[] ws = {BigInteger.ZERO, BigInteger.ONE, two64.subtract(BigInteger.ONE),
        num(8, 37, 11)};
    for (int words : new int[] {1, 2, 3, 4, 5, 7, 8, 9, 17}) {
      for (int[] sr : shapes) {
        for (int[] sa : shapes) {
          for (BigInteger w : ws) {
            BigInteger r = num(8 * words, sr[0], sr[1]);
            BigInteger a = num(8 * words, sa[0], sa[1] + 5);
            System.out.println("bn muladd " + words + " " + h(r) + " " + h(a) + " " + h(w) + " "
                + h(r.add(a.multiply(w))));
            System.out.println("bn mul1 " + words + " " + h(r) + " " + h(a) + " " + h(w) + " "
                + h(a.multiply(w)));
          }
        }
      }
    }
    for (int i = 0; i < 50; i++) {
      BigInteger d = num(8, 17 + i, i * 7).setBit(63 - (i % 60));
      BigInteger hi = num(8, 5 + i, i).mod(d);
      BigInteger lo = num(8, 3 + 2 * i, 255 - i);
      System.out.println("bn div " + h(hi) + " " + h(lo) + " " + h(d) + " "
          + h(hi.multiply(two64).add(lo).divide(d)));
    }
  }

  // Exponentiation and division over the sizes where the methods change:
  // one word, the window thresholds, 512 bits (RSAZ), the kernels' 20, 24
  // and 32 words, and even moduli.
  static void powers() {
    int[] modulusBytes = {8, 16, 40, 64, 96, 128, 160, 192, 256, 264};
    int[] exponentBytes = {1, 3, 12, 30, 40, 64, 128, 256};
    int seed = 1;
    for (int mb : modulusBytes) {
      for (int eb : exponentBytes) {
        for (int kind = 0; kind < 3; kind++) {
          seed++;
          BigInteger m = num(mb, 29 + seed, seed).setBit(8 * mb - 1);
          m = kind == 2 ? m.clearBit(0) : m.setBit(0);
          BigInteger a = num(mb, 17 + seed, 3 * seed);
          if (kind == 1) a = a.negate();
          BigInteger p = num(eb, 11 + seed, 5 * seed).setBit(8 * eb - 1);
          System.out.println("bn modexp " + h(a) + " " + h(p) + " " + h(m) + " "
              + h(a.mod(m).modPow(p, m)));
          if (kind != 2) {
            BigInteger a2 = num(mb, 7 + seed, seed + 9);
            BigInteger p2 = num(eb / 2 + 1, 3 + seed, seed);
            System.out.println("bn modexp2 " + h(a) + " " + h(p) + " " + h(a2) + " " + h(p2) + " "
                + h(m) + " " + h(a.mod(m).modPow(p, m).multiply(a2.modPow(p2, m)).mod(m)));
          }
        }
      }
    }
    for (int nb : new int[] {1, 8, 9, 24, 64, 100}) {
      for (int db : new int[] {1, 7, 8, 9, 16, 33, 64}) {
        for (int signs = 0; signs < 4; signs++) {
          BigInteger a = num(nb, 41 + nb, db);
          BigInteger b = num(db, 23 + db, nb).setBit(0);
          if ((signs & 1) != 0) a = a.negate();
          if ((signs & 2) != 0) b = b.negate();
          BigInteger[] qr = a.divideAndRemainder(b);
          System.out.println("bn divmod " + h(a) + " " + h(b) + " " + h(qr[0]) + " " + h(qr[1]));
        }
      }
    }
  }

  public static void main(String[] args) throws Exception {
    int[] lengths = {0, 1, 55, 56, 63, 64, 65, 111, 112, 127, 128, 129, 1000};
    String[] digests = {"MD5", "SHA-1", "SHA-224", "SHA-256", "SHA-384", "SHA-512"};
    for (String d : digests) {
      for (int n : lengths) {
        MessageDigest md = MessageDigest.getInstance(d);
        System.out.println("digest " + d + " " + n + " " + hex(md.digest(bytes(n, 31, 7))));
      }
    }
    String[] macs = {"HmacMD5", "HmacSHA1", "HmacSHA224", "HmacSHA256", "HmacSHA384", "HmacSHA512"};
    int[] keyLengths = {1, 20, 64, 65, 128, 129, 200};
    for (String m : macs) {
      for (int k : keyLengths) {
        for (int n : new int[] {0, 100}) {
          Mac mac = Mac.getInstance(m);
          mac.init(new SecretKeySpec(bytes(k, 13, 1), m));
          System.out.println("mac " + m + " " + k + " " + n + " " + hex(mac.doFinal(bytes(n, 31, 7))));
        }
      }
    }
    for (int bits : new int[] {128, 192, 256}) {
      for (int iv : new int[] {12, 8, 60, 1}) {
        for (int aad : new int[] {0, 13}) {
          for (int n : new int[] {0, 1, 16, 17, 3073}) {
            Cipher c = Cipher.getInstance("AES/GCM/NoPadding");
            c.init(Cipher.ENCRYPT_MODE, new SecretKeySpec(bytes(bits / 8, 13, 1), "AES"),
                new GCMParameterSpec(128, bytes(iv, 7, 3)));
            c.updateAAD(bytes(aad, 5, 2));
            System.out.println("gcm " + bits + " " + iv + " " + aad + " " + n + " "
                + hex(c.doFinal(bytes(n, 31, 7))));
          }
        }
      }
    }
    bigNumbers();
    powers();
  }
}
