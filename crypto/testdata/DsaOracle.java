// DSA beside the JDK's provider. Without arguments, for each size it
// prints a key and the JDK's signature of a fixed message:
//   key <digest> <p> <q> <g> <y> <x> <DER parameters> <message> <DER signature>
// With a file argument it reads lines
//   <digest> <p> <q> <g> <y> <message> <DER signature>
// and prints the JDK's verdict on each: "true" or "false".
import java.math.BigInteger;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.security.AlgorithmParameterGenerator;
import java.security.AlgorithmParameters;
import java.security.KeyFactory;
import java.security.KeyPair;
import java.security.KeyPairGenerator;
import java.security.PublicKey;
import java.security.Signature;
import java.security.interfaces.DSAParams;
import java.security.interfaces.DSAPrivateKey;
import java.security.interfaces.DSAPublicKey;
import java.security.spec.DSAGenParameterSpec;
import java.security.spec.DSAParameterSpec;
import java.security.spec.DSAPublicKeySpec;

public class DsaOracle {
  static String hex(byte[] b) {
    StringBuilder s = new StringBuilder();
    for (byte x : b) s.append(String.format("%02x", x & 0xff));
    return s.toString();
  }

  static byte[] unhex(String h) {
    byte[] b = new byte[h.length() / 2];
    for (int i = 0; i < b.length; i++) {
      b[i] = (byte) Integer.parseInt(h.substring(2 * i, 2 * i + 2), 16);
    }
    return b;
  }

  static String num(BigInteger n) { return n.toString(16); }

  public static void main(String[] args) throws Exception {
    if (args.length == 1) {
      for (String line : Files.readAllLines(Paths.get(args[0]))) {
        String[] f = line.trim().split(" ");
        DSAPublicKeySpec spec = new DSAPublicKeySpec(new BigInteger(f[4], 16),
            new BigInteger(f[1], 16), new BigInteger(f[2], 16), new BigInteger(f[3], 16));
        PublicKey key = KeyFactory.getInstance("DSA").generatePublic(spec);
        Signature v = Signature.getInstance(f[0] + "withDSA");
        v.initVerify(key);
        v.update(unhex(f[5]));
        System.out.println(v.verify(unhex(f[6])));
      }
      return;
    }
    byte[] message = "the quick brown fox".getBytes("US-ASCII");
    int[][] sizes = {{1024, 160}, {2048, 224}, {2048, 256}};
    String[] digests = {"SHA1", "SHA224", "SHA256"};
    for (int i = 0; i < sizes.length; i++) {
      KeyPairGenerator kpg = KeyPairGenerator.getInstance("DSA");
      if (sizes[i][1] == 256) {
        // Not among the provider's precomputed groups: generated here.
        AlgorithmParameterGenerator apg = AlgorithmParameterGenerator.getInstance("DSA");
        apg.init(new DSAGenParameterSpec(sizes[i][0], sizes[i][1]));
        kpg.initialize(apg.generateParameters().getParameterSpec(DSAParameterSpec.class));
      } else {
        kpg.initialize(sizes[i][0]);
      }
      KeyPair pair = kpg.generateKeyPair();
      DSAPublicKey pub = (DSAPublicKey) pair.getPublic();
      DSAPrivateKey priv = (DSAPrivateKey) pair.getPrivate();
      DSAParams p = pub.getParams();
      AlgorithmParameters params = AlgorithmParameters.getInstance("DSA");
      params.init(new DSAParameterSpec(p.getP(), p.getQ(), p.getG()));
      Signature s = Signature.getInstance(digests[i] + "withDSA");
      s.initSign(priv);
      s.update(message);
      System.out.println("key " + digests[i] + " " + num(p.getP()) + " " + num(p.getQ()) + " "
          + num(p.getG()) + " " + num(pub.getY()) + " " + num(priv.getX()) + " "
          + hex(params.getEncoded()) + " " + hex(message) + " " + hex(s.sign()));
    }
  }
}
