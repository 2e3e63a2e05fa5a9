// Starts the process inside this JVM through a test JNI library, then
//   survive: does what makes a JVM raise signals for itself (implicit null
//            checks, stack overflow, division by zero, safepoints of many
//            threads, collections) while the CPU profiler writes to
//            <profile> and native threads log through the threaded logger,
//            and prints "survived" when every Java exception arrived as
//            expected;
//   fault:   faults in native code, which must end the process.
//   java SignalsInJvm <library> survive|fault <profile> <flags>...
import java.util.Arrays;
import java.util.concurrent.atomic.AtomicLong;

public final class SignalsInJvm {
  static native boolean initTavrel(String[] args);
  static native void faultInNative();
  static native boolean startProfiler(String path);
  static native void stopProfiler();
  static native void logFromThreads(int lines);

  static final class Box {
    int value;
  }

  static int read(Box box) {
    return box.value;
  }

  static int divide(int a, int b) {
    return a / b;
  }

  static void recurse(int[] depth) {
    ++depth[0];
    recurse(depth);
  }

  static void check(boolean ok, String what) {
    if (!ok) {
      System.err.println("FAILED: " + what);
      System.exit(1);
    }
  }

  // Enough calls for the compilers to take the method through every tier.
  static final int CALLS = 200000;

  static long nullPointers() {
    long caught = 0;
    Box box = new Box();
    for (int i = 0; i < CALLS; ++i) {
      try {
        read((i & 1) == 0 ? null : box);
      } catch (NullPointerException e) {
        ++caught;
      }
    }
    return caught;
  }

  static long divisionsByZero() {
    long caught = 0;
    for (int i = 0; i < CALLS; ++i) {
      try {
        divide(i, i & 1);
      } catch (ArithmeticException e) {
        ++caught;
      }
    }
    return caught;
  }

  static boolean stackOverflow() {
    int[] depth = {0};
    try {
      recurse(depth);
      return false;
    } catch (StackOverflowError e) {
      return depth[0] > 1000;
    }
  }

  public static void main(String[] args) throws Exception {
    System.load(args[0]);
    String[] flags = Arrays.copyOfRange(args, 3, args.length);
    check(initTavrel(flags), "start-up installed no SIGSEGV handler");
    if (args[1].equals("fault")) {
      System.err.println("faulting in native code");
      faultInNative();
      check(false, "the process outlived a native fault");
    }
    long started = System.nanoTime();
    check(startProfiler(args[2]), "the CPU profiler did not start");

    check(nullPointers() == CALLS / 2, "null pointer exceptions");
    check(divisionsByZero() == CALLS / 2, "arithmetic exceptions");
    // The guard zones come back after the first overflow.
    check(stackOverflow(), "first stack overflow");
    check(stackOverflow(), "second stack overflow");

    AtomicLong caught = new AtomicLong();
    Thread[] threads = new Thread[8];
    for (int t = 0; t < threads.length; ++t) {
      threads[t] = new Thread(() -> {
        caught.addAndGet(nullPointers());
        caught.addAndGet(divisionsByZero());
        if (stackOverflow()) caught.incrementAndGet();
        byte[][] garbage = new byte[1024][];
        for (int i = 0; i < 100000; ++i) garbage[i % garbage.length] = new byte[1024];
      });
      threads[t].start();
    }
    logFromThreads(5);
    for (int round = 0; round < 5; ++round) System.gc();
    for (Thread thread : threads) thread.join();
    check(caught.get() == threads.length * (long) (CALLS + 1), "exceptions in threads");
    System.gc();
    // At least a second of profiling ticks while Java works.
    while (System.nanoTime() - started < 1_000_000_000L) {
      check(nullPointers() == CALLS / 2, "null pointer exceptions while profiled");
    }
    stopProfiler();
    System.out.println("survived");
  }
}
