/*
 * Works out where the module should lie from the running program's own location, and falls back to
 * the bare file name when that fails or nothing exists there.
 */
#include "ModuleLocation.h"

#include <filesystem>
#include <system_error>

#include "QORObjectModel.h"

namespace hvkweb {

namespace {

constexpr const char* kModuleName = "libQORHvkWeb.so";

std::filesystem::path ModuleBesideProgram() {
  std::error_code failed;
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (failed) return {};
  // Two parents up from the program: /opt/x/bin/hvkweb gives /opt/x/lib/libQORHvkWeb.so.
  return program.parent_path().parent_path() / "lib" / kModuleName;
}

}  // namespace

HRESULT LoadHvkWebModule(std::string& error) {
  const std::filesystem::path beside = ModuleBesideProgram();
  std::error_code ignored;
  const bool useBeside = !beside.empty() && std::filesystem::exists(beside, ignored);
  const std::string path = useBeside ? beside.string() : std::string(kModuleName);
  error.clear();
  return QORObjectModel::LoadModule(path.c_str(), &error);
}

}  // namespace hvkweb
