// The baseline of pk_bench: times BigInteger.modPow on the operands the
// benchmark hands over, one case per line of the input file:
//   <name> <modulus hex> <base hex> <exponent hex>
// and prints, per case, "<name> <median ns per operation> <result hex>".
// A line
//   rsa <n> <e> <d> <p> <q> <dmp1> <dmq1> <iqmp> <message hex>
// times SHA256withRSA signing and verification of the message with that
// key and prints "rsa_sign <ns> <signature hex>" and "rsa_verify <ns>
// <true|false>". The first argument is the file; a second argument "smoke"
// makes one short repetition.
import java.math.BigInteger;
import java.security.KeyFactory;
import java.security.PrivateKey;
import java.security.PublicKey;
import java.security.Signature;
import java.security.spec.RSAPrivateCrtKeySpec;
import java.security.spec.RSAPublicKeySpec;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.Arrays;
import java.util.List;

public class PkBaseline {
  interface Op {
    Object run() throws Exception;
  }

  // The median time of op in ns, after warming up; result[0] gets its
  // last result.
  static double time(Op op, boolean smoke, Object[] result) throws Exception {
    int repetitions = smoke ? 1 : 11;
    long minNanos = smoke ? 1_000_000L : 100_000_000L;
    long warmEnd = System.nanoTime() + (smoke ? 1_000_000L : 2_000_000_000L);
    result[0] = op.run();
    while (System.nanoTime() < warmEnd) result[0] = op.run();
    long n = 1;
    while (true) {
      long start = System.nanoTime();
      for (long i = 0; i < n; i++) result[0] = op.run();
      if (System.nanoTime() - start >= minNanos) break;
      n *= 2;
    }
    double[] perOp = new double[repetitions];
    for (int r = 0; r < repetitions; r++) {
      long start = System.nanoTime();
      for (long i = 0; i < n; i++) result[0] = op.run();
      perOp[r] = (double) (System.nanoTime() - start) / n;
    }
    Arrays.sort(perOp);
    return perOp[repetitions / 2];
  }

  static byte[] unhex(String s) {
    byte[] b = new byte[s.length() / 2];
    for (int i = 0; i < b.length; i++) b[i] = (byte) Integer.parseInt(s.substring(2 * i, 2 * i + 2), 16);
    return b;
  }

  static void rsa(String[] f, boolean smoke) throws Exception {
    BigInteger[] v = new BigInteger[8];
    for (int i = 0; i < 8; i++) v[i] = new BigInteger(f[i + 1], 16);
    KeyFactory kf = KeyFactory.getInstance("RSA");
    PublicKey pub = kf.generatePublic(new RSAPublicKeySpec(v[0], v[1]));
    PrivateKey priv =
        kf.generatePrivate(new RSAPrivateCrtKeySpec(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]));
    byte[] msg = unhex(f[9]);
    Signature signer = Signature.getInstance("SHA256withRSA");
    Signature verifier = Signature.getInstance("SHA256withRSA");
    Object[] sig = new Object[1];
    double signNs = time(() -> {
      signer.initSign(priv);
      signer.update(msg);
      return signer.sign();
    }, smoke, sig);
    StringBuilder hex = new StringBuilder();
    for (byte b : (byte[]) sig[0]) hex.append(String.format("%02x", b & 0xff));
    System.out.println("rsa_sign " + signNs + " " + hex);
    Object[] ok = new Object[1];
    double verifyNs = time(() -> {
      verifier.initVerify(pub);
      verifier.update(msg);
      return verifier.verify((byte[]) sig[0]);
    }, smoke, ok);
    System.out.println("rsa_verify " + verifyNs + " " + ok[0]);
  }

  public static void main(String[] args) throws Exception {
    boolean smoke = args.length > 1 && args[1].equals("smoke");
    List<String> lines = Files.readAllLines(Paths.get(args[0]));
    for (String line : lines) {
      String[] f = line.trim().split(" ");
      if (f[0].equals("rsa")) {
        rsa(f, smoke);
        continue;
      }
      BigInteger m = new BigInteger(f[1], 16);
      BigInteger a = new BigInteger(f[2], 16);
      BigInteger p = new BigInteger(f[3], 16);
      Object[] result = new Object[1];
      double ns = time(() -> a.modPow(p, m), smoke, result);
      System.out.println(f[0] + " " + ns + " " + ((BigInteger) result[0]).toString(16));
    }
  }
}
