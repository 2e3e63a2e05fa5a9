// The JDK side of the RSA oracle test. It reads the lines the C++ test
// wrote (args[0]):
//   key <n> <e> <d> <p> <q> <dmp1> <dmq1> <iqmp>      (hexadecimal)
//   pkcs1 <message hex> <signature hex>               (SHA256withRSA)
//   pss <message hex> <signature hex>                 (SHA-256, MGF1-SHA-256, salt 32)
//   encrypted <padding> <ciphertext hex>              (padding: pkcs1 or oaep)
// and prints, for each, "verified <kind> <true|false>" or
// "decrypted <padding> <plaintext hex>". Then it makes a key of its own
// and prints it with its X.509 and PKCS#8 encodings, its signatures and
// its ciphertexts for the C++ side to check:
//   jkey <n> <e> <d> <p> <q> <dmp1> <dmq1> <iqmp> <spki hex> <pkcs8 hex>
//   jsig <pkcs1|pss> <message hex> <signature hex>
//   jenc <pkcs1|oaep> <plaintext hex> <ciphertext hex>
import java.math.BigInteger;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.security.KeyFactory;
import java.security.KeyPair;
import java.security.KeyPairGenerator;
import java.security.PrivateKey;
import java.security.PublicKey;
import java.security.Signature;
import java.security.interfaces.RSAPrivateCrtKey;
import java.security.spec.MGF1ParameterSpec;
import java.security.spec.PSSParameterSpec;
import java.security.spec.RSAPrivateCrtKeySpec;
import java.security.spec.RSAPublicKeySpec;
import javax.crypto.Cipher;

public class RsaOracle {
  static String hex(byte[] b) {
    StringBuilder s = new StringBuilder();
    for (byte x : b) s.append(String.format("%02x", x & 0xff));
    return s.toString();
  }

  static byte[] unhex(String s) {
    byte[] b = new byte[s.length() / 2];
    for (int i = 0; i < b.length; i++) b[i] = (byte) Integer.parseInt(s.substring(2 * i, 2 * i + 2), 16);
    return b;
  }

  static Signature signer(String kind) throws Exception {
    if (kind.equals("pkcs1")) return Signature.getInstance("SHA256withRSA");
    Signature s = Signature.getInstance("RSASSA-PSS");
    s.setParameter(new PSSParameterSpec("SHA-256", "MGF1", MGF1ParameterSpec.SHA256, 32, 1));
    return s;
  }

  static Cipher cipher(String padding) throws Exception {
    return Cipher.getInstance(padding.equals("pkcs1") ? "RSA/ECB/PKCS1Padding"
                                                      : "RSA/ECB/OAEPWithSHA-1AndMGF1Padding");
  }

  public static void main(String[] args) throws Exception {
    KeyFactory kf = KeyFactory.getInstance("RSA");
    PublicKey pub = null;
    PrivateKey priv = null;
    for (String line : Files.readAllLines(Paths.get(args[0]))) {
      String[] f = line.trim().split(" ");
      if (f[0].equals("key")) {
        BigInteger[] v = new BigInteger[8];
        for (int i = 0; i < 8; i++) v[i] = new BigInteger(f[i + 1], 16);
        pub = kf.generatePublic(new RSAPublicKeySpec(v[0], v[1]));
        priv = kf.generatePrivate(new RSAPrivateCrtKeySpec(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]));
      } else if (f[0].equals("pkcs1") || f[0].equals("pss")) {
        Signature s = signer(f[0]);
        s.initVerify(pub);
        s.update(unhex(f[1]));
        System.out.println("verified " + f[0] + " " + s.verify(unhex(f[2])));
      } else if (f[0].equals("encrypted")) {
        Cipher c = cipher(f[1]);
        c.init(Cipher.DECRYPT_MODE, priv);
        System.out.println("decrypted " + f[1] + " " + hex(c.doFinal(unhex(f[2]))));
      }
    }

    KeyPairGenerator kpg = KeyPairGenerator.getInstance("RSA");
    kpg.initialize(2048);
    KeyPair kp = kpg.generateKeyPair();
    RSAPrivateCrtKey k = (RSAPrivateCrtKey) kp.getPrivate();
    System.out.println("jkey " + k.getModulus().toString(16) + " " + k.getPublicExponent().toString(16)
        + " " + k.getPrivateExponent().toString(16) + " " + k.getPrimeP().toString(16) + " "
        + k.getPrimeQ().toString(16) + " " + k.getPrimeExponentP().toString(16) + " "
        + k.getPrimeExponentQ().toString(16) + " " + k.getCrtCoefficient().toString(16) + " "
        + hex(kp.getPublic().getEncoded()) + " " + hex(k.getEncoded()));
    byte[] msg = "a message signed by the JDK".getBytes("UTF-8");
    for (String kind : new String[] {"pkcs1", "pss"}) {
      Signature s = signer(kind);
      s.initSign(kp.getPrivate());
      s.update(msg);
      System.out.println("jsig " + kind + " " + hex(msg) + " " + hex(s.sign()));
    }
    byte[] plain = "a secret for the C++ side".getBytes("UTF-8");
    for (String padding : new String[] {"pkcs1", "oaep"}) {
      Cipher c = cipher(padding);
      c.init(Cipher.ENCRYPT_MODE, kp.getPublic());
      System.out.println("jenc " + padding + " " + hex(plain) + " " + hex(c.doFinal(plain)));
    }
  }
}
