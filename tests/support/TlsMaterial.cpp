/*
 * Builds a throwaway certificate chain by running openssl three times: a self-signed CA, a server
 * key with its signing request, then the server certificate signed by that CA. Each step needs the
 * files of those before it, so the first failure ends the constructor and stays in the error text.
 */
#include "TlsMaterial.h"

#include <vector>

#include "ChildProcess.h"

namespace {

using Args = std::vector<std::string>;

// Runs openssl with `args`: answers nothing when it succeeded, else what it said.
std::string Openssl(Args args) {
  args.insert(args.begin(), "openssl");
  const ProcessResult run = RunProgram(args);
  // The program name was put in front, so args[1] is the subcommand, such as "req".
  return run.exitCode == 0 ? "" : "openssl " + args[1] + " failed: " + run.err;
}

// `args` with those that make a new P-256 key into `keyFile`.
Args WithNewKey(Args args, const std::string& keyFile) {
  // Without -nodes openssl would ask for a passphrase to encrypt the key.
  args.insert(args.end(), {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", keyFile});
  return args;
}

}  // namespace

TlsMaterial::TlsMaterial(const std::string& moreNames) {
  // Signing takes the certificate's extensions from this file, not from the request.
  m_dir.Write("server.ext",
              "subjectAltName=IP:127.0.0.1,DNS:localhost" + (moreNames.empty() ? "" : "," + moreNames) +
                  "\nbasicConstraints=CA:FALSE\n"
              "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n");
  m_error = Openssl(WithNewKey({"req", "-x509", "-out", File("ca.pem"), "-days", "2", "-subj", "/CN=qor-test-ca",
                                "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                                "keyUsage=critical,keyCertSign,cRLSign"},
                               File("ca.key")));
  if (!m_error.empty()) return;
  m_error = Openssl(WithNewKey({"req", "-out", File("server.csr"), "-subj", "/CN=localhost"}, File("server.key")));
  if (!m_error.empty()) return;
  m_error = Openssl({"x509", "-req", "-in", File("server.csr"), "-CA", File("ca.pem"), "-CAkey", File("ca.key"),
                     "-CAcreateserial", "-days", "2", "-extfile", File("server.ext"), "-out", File("server.pem")});
}
