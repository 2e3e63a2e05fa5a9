// Loads each native library named on the command line by absolute path.
// Exits non-zero (with the JVM's UnsatisfiedLinkError) when one fails.
public class LoadLibraries {
  public static void main(String[] args) {
    for (String path : args) {
      System.load(path);
      System.out.println("loaded " + path);
    }
  }
}
