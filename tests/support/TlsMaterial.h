// A CA and a server certificate for 127.0.0.1 and localhost (and any further names given),
// made with the openssl tool in a temporary folder that goes with the object.
#pragma once

#include <string>

#include "TestEnv.h"

class TlsMaterial {
 public:
  // `moreNames`: further subjectAltName entries, such as "IP:10.1.2.3".
  explicit TlsMaterial(const std::string& moreNames = "");
  TlsMaterial(const TlsMaterial&) = delete;
  TlsMaterial& operator=(const TlsMaterial&) = delete;

  // Whether every file was made; Error() tells what failed when not.
  bool Ok() const { return m_error.empty(); }
  const std::string& Error() const { return m_error; }
  // The path of one of the files: ca.pem, server.pem (signed by the CA) or server.key.
  std::string File(const char* name) const { return m_dir.Path() + "/" + name; }

 private:
  TempDir m_dir;
  std::string m_error;
};
