// Prints encryptions of deterministic inputs by the JDK's legacy ciphers,
// one per line, for the crypto tests to compare with:
//   blowfish <ECB|CBC> <key length> <length> <hex>   (CBC: IV of 8 fixture bytes)
//   desede <CFB|CFB8> <length> <hex>                  (24-byte key, 8-byte IV)
//   arcfour <key length> <length> <hex>
import javax.crypto.Cipher;
import javax.crypto.spec.IvParameterSpec;
import javax.crypto.spec.SecretKeySpec;

public class LegacyCipherOracle {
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
    for (int keyLen : new int[] {4, 16, 56}) {
      for (String mode : new String[] {"ECB", "CBC"}) {
        Cipher c = Cipher.getInstance("Blowfish/" + mode + "/NoPadding");
        SecretKeySpec key = new SecretKeySpec(bytes(keyLen, 13, 1), "Blowfish");
        if (mode.equals("CBC")) {
          c.init(Cipher.ENCRYPT_MODE, key, new IvParameterSpec(bytes(8, 3, 9)));
        } else {
          c.init(Cipher.ENCRYPT_MODE, key);
        }
        System.out.println("blowfish " + mode + " " + keyLen + " 64 " + hex(c.doFinal(bytes(64, 31, 7))));
      }
    }
    for (String mode : new String[] {"CFB", "CFB8"}) {
      Cipher c = Cipher.getInstance("DESede/" + mode + "/NoPadding");
      c.init(Cipher.ENCRYPT_MODE, new SecretKeySpec(bytes(24, 17, 5), "DESede"),
             new IvParameterSpec(bytes(8, 3, 9)));
      System.out.println("desede " + mode + " 37 " + hex(c.doFinal(bytes(37, 31, 7))));
    }
    for (int keyLen : new int[] {5, 16, 128}) {
      Cipher c = Cipher.getInstance("ARCFOUR");
      c.init(Cipher.ENCRYPT_MODE, new SecretKeySpec(bytes(keyLen, 7, 3), "ARCFOUR"));
      System.out.println("arcfour " + keyLen + " 300 " + hex(c.doFinal(bytes(300, 31, 7))));
    }
  }
}
