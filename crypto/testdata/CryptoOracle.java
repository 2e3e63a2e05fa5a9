// Prints digests, MACs and AES/GCM seals of deterministic inputs from the
// JDK's providers, one per line, for the crypto tests to compare with.
//   digest <algorithm> <length> <hex>
//   mac <algorithm> <key length> <length> <hex>
//   gcm <key bits> <iv length> <aad length> <length> <hex of ciphertext and tag>
import javax.crypto.Cipher;
import javax.crypto.Mac;
import javax.crypto.spec.GCMParameterSpec;
import javax.crypto.spec.SecretKeySpec;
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
  }
}
