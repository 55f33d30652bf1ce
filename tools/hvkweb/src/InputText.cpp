/*
 * Reads a whole file or stdin into a string, and names the source for error messages.
 */
#include "InputText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace hvkweb {

namespace {

// unique_ptr skips the deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

bool ReadAll(std::FILE* file, std::string& text) {
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
  // fread answers 0 both at the end and on an error; only ferror tells them apart.
  return std::ferror(file) == 0;
}

}  // namespace

std::string InputName(const std::string& source) { return source == "-" ? "stdin" : source; }

bool ReadInputText(const std::string& source, std::string& text, std::string& error) {
  text.clear();
  if (source == "-") {
    if (ReadAll(stdin, text)) return true;
    error = "cannot read stdin: " + std::string(std::strerror(errno));
    return false;
  }
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(source.c_str(), "rb"));
  if (file && ReadAll(file.get(), text)) return true;
  // `file` is still open here, so closing it cannot change errno before it is read.
  error = "cannot read " + source + ": " + std::strerror(errno);
  return false;
}

}  // namespace hvkweb
