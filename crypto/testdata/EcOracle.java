// Elliptic curves beside the JDK: for each line "key <curve> <x> <y>
// <digest> <signature>" it verifies our signature of the digest under our
// public key, makes a key of its own, signs the same digest and agrees a
// secret with our key, printing "verified <curve> <result>" and
// "signed <curve> <x> <y> <signature> <secret>".
import java.math.BigInteger;
import java.nio.file.Files;
import java.nio.file.Path;
import java.security.AlgorithmParameters;
import java.security.KeyFactory;
import java.security.KeyPair;
import java.security.KeyPairGenerator;
import java.security.PublicKey;
import java.security.Signature;
import java.security.interfaces.ECPublicKey;
import java.security.spec.ECGenParameterSpec;
import java.security.spec.ECParameterSpec;
import java.security.spec.ECPoint;
import java.security.spec.ECPublicKeySpec;
import java.util.HexFormat;
import javax.crypto.KeyAgreement;

public class EcOracle {
  public static void main(String[] args) throws Exception {
    HexFormat hex = HexFormat.of();
    for (String line : Files.readAllLines(Path.of(args[0]))) {
      String[] f = line.split(" ");
      String curve = f[1];
      AlgorithmParameters params = AlgorithmParameters.getInstance("EC");
      params.init(new ECGenParameterSpec(curve));
      ECParameterSpec spec = params.getParameterSpec(ECParameterSpec.class);
      PublicKey ours = KeyFactory.getInstance("EC").generatePublic(new ECPublicKeySpec(
          new ECPoint(new BigInteger(f[2], 16), new BigInteger(f[3], 16)), spec));
      byte[] digest = hex.parseHex(f[4]);
      Signature verifier = Signature.getInstance("NONEwithECDSA");
      verifier.initVerify(ours);
      verifier.update(digest);
      System.out.println("verified " + curve + " " + verifier.verify(hex.parseHex(f[5])));

      KeyPairGenerator generator = KeyPairGenerator.getInstance("EC");
      generator.initialize(spec);
      KeyPair theirs = generator.generateKeyPair();
      ECPoint w = ((ECPublicKey) theirs.getPublic()).getW();
      Signature signer = Signature.getInstance("NONEwithECDSA");
      signer.initSign(theirs.getPrivate());
      signer.update(digest);
      KeyAgreement agreement = KeyAgreement.getInstance("ECDH");
      agreement.init(theirs.getPrivate());
      agreement.doPhase(ours, true);
      System.out.println("signed " + curve + " " + w.getAffineX().toString(16) + " "
          + w.getAffineY().toString(16) + " " + hex.formatHex(signer.sign()) + " "
          + hex.formatHex(agreement.generateSecret()));
    }
  }
}
