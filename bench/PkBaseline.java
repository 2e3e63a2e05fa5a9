// The baseline of pk_bench: times BigInteger.modPow on the operands the
// benchmark hands over, one case per line of the input file:
//   <name> <modulus hex> <base hex> <exponent hex>
// and prints, per case, "<name> <median ns per operation> <result hex>".
// The first argument is the file; a second argument "smoke" makes one
// short repetition.
import java.math.BigInteger;
import java.nio.file.Files;
import java.nio.file.Paths;
import java.util.Arrays;
import java.util.List;

public class PkBaseline {
  public static void main(String[] args) throws Exception {
    boolean smoke = args.length > 1 && args[1].equals("smoke");
    int repetitions = smoke ? 1 : 11;
    long minNanos = smoke ? 1_000_000L : 100_000_000L;
    List<String> lines = Files.readAllLines(Paths.get(args[0]));
    for (String line : lines) {
      String[] f = line.trim().split(" ");
      BigInteger m = new BigInteger(f[1], 16);
      BigInteger a = new BigInteger(f[2], 16);
      BigInteger p = new BigInteger(f[3], 16);
      BigInteger result = a.modPow(p, m);
      // Warm up until the compiler has settled.
      long warmEnd = System.nanoTime() + (smoke ? 1_000_000L : 2_000_000_000L);
      while (System.nanoTime() < warmEnd) result = a.modPow(p, m);
      // Calibrate a repetition to at least minNanos.
      long n = 1;
      while (true) {
        long start = System.nanoTime();
        for (long i = 0; i < n; i++) result = a.modPow(p, m);
        if (System.nanoTime() - start >= minNanos) break;
        n *= 2;
      }
      double[] perOp = new double[repetitions];
      for (int r = 0; r < repetitions; r++) {
        long start = System.nanoTime();
        for (long i = 0; i < n; i++) result = a.modPow(p, m);
        perOp[r] = (double) (System.nanoTime() - start) / n;
      }
      Arrays.sort(perOp);
      System.out.println(f[0] + " " + perOp[repetitions / 2] + " " + result.toString(16));
    }
  }
}
