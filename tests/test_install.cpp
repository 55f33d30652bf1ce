// `cmake --install` into a staging prefix gives a package that another team can build
// against, with CMake's find_package and with a plain compiler line through pkg-config,
// and whose programs find the installed module.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "TestEnv.h"

namespace {

using testing::HasSubstr;

constexpr const char* kCreated = "created QOREHvkWebManager and QOREHvkModelVersionService\n";

// A consumer of sanitized libraries is built with the same sanitizers.
std::string SanitizeFlags() {
  const std::string sanitize = QOR_SANITIZE;
  return sanitize.empty() ? "" : "-fsanitize=" + sanitize;
}

class InstallTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_stage = std::make_unique<TempDir>();
    const ProcessResult installed =
        RunProgram({QOR_CMAKE_COMMAND, "--install", QOR_BUILD_DIR, "--prefix", Prefix()});
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  }
  static void TearDownTestSuite() { s_stage.reset(); }

  static std::string Prefix() { return s_stage->Path() + "/prefix"; }
  static std::string Work() { return s_stage->Path(); }

 private:
  static std::unique_ptr<TempDir> s_stage;
};

std::unique_ptr<TempDir> InstallTest::s_stage;

TEST_F(InstallTest, PutsEveryPartUnderThePrefix) {
  for (const char* file :
       {"bin/hvkweb", "lib/libqorplatform.so", "lib/libqorplatform.so.1", "lib/libQORHvkPLMServices.so",
        "lib/libQORHvkPLMServices.so.1", "lib/libQORHvkWeb.so",
        "include/QORHvkWeb/QORObjectModel.h", "include/QORHvkWeb/QORIHvkWebManager.h",
        "include/QORHvkWeb/QORIHvkModelVersionService.h", "lib/cmake/QORHvkWeb/QORHvkWebConfig.cmake",
        "lib/cmake/QORHvkWeb/QORHvkWebConfigVersion.cmake", "lib/cmake/QORHvkWeb/QORHvkWebTargets.cmake",
        "lib/pkgconfig/qorhvkweb.pc", "share/man/man1/hvkweb.1", "share/bash-completion/completions/hvkweb",
        "share/zsh/site-functions/_hvkweb"}) {
    EXPECT_TRUE(std::filesystem::exists(Prefix() + "/" + file)) << file;
  }
  // Nothing of the build's private parts.
  EXPECT_FALSE(std::filesystem::exists(Prefix() + "/include/QORHvkWeb/internal"));
}

// The headers of each platform layer's internal/ and testing/ folders, and its private
// src/ ones, are for this project alone.
TEST_F(InstallTest, InstallsNoInternalOrTestingHeader) {
  namespace fs = std::filesystem;
  int looked = 0;
  for (const fs::directory_entry& layer : fs::directory_iterator(QOR_PLATFORM_SOURCE_DIR)) {
    for (const char* privatePart : {"internal", "testing", "src"}) {
      const fs::path dir = layer.path() / privatePart;
      if (!fs::is_directory(dir)) continue;
      for (const fs::directory_entry& header : fs::directory_iterator(dir)) {
        if (header.path().extension() != ".h") continue;
        ++looked;
        EXPECT_FALSE(fs::exists(Prefix() + "/include/QORHvkWeb/" + header.path().filename().string()))
            << header.path();
      }
    }
  }
  EXPECT_GT(looked, 0) << "no private header found under " << QOR_PLATFORM_SOURCE_DIR;
}

// The libraries export their API and nothing of the namespaces they keep to themselves,
// nor of the libraries they are built on.
TEST_F(InstallTest, LibrariesExportNoInternalSymbol) {
  for (const char* library : {"libqorplatform.so", "libQORHvkPLMServices.so", "libQORHvkWeb.so"}) {
    SCOPED_TRACE(library);
    const ProcessResult nm =
        RunProgram({QOR_NM_COMMAND, "-D", "-C", "--defined-only", Prefix() + "/lib/" + library});
    ASSERT_EQ(nm.exitCode, 0) << nm.err;
    std::istringstream lines(nm.out);
    int symbols = 0;
    for (std::string line; std::getline(lines, line);) {
      ++symbols;
      for (const char* internalNamespace : {"qor::", "simdjson::", "httplib::", "hvkweb::", "mockplm::"}) {
        EXPECT_EQ(line.find(internalNamespace), std::string::npos) << line;
      }
    }
    EXPECT_GT(symbols, 0);
  }
}

TEST_F(InstallTest, ConsumerBuiltWithFindPackageLoadsTheModule) {
  const std::string build = Work() + "/cmake-consumer";
  const ProcessResult configured =
      RunProgram({QOR_CMAKE_COMMAND, "-S", QOR_TESTDATA_DIR "/install_consumer", "-B", build,
                  "-DCMAKE_PREFIX_PATH=" + Prefix(), "-DCMAKE_CXX_COMPILER=" QOR_CXX_COMPILER,
                  "-DCMAKE_CXX_FLAGS=" + SanitizeFlags(), "-DCMAKE_EXE_LINKER_FLAGS=" + SanitizeFlags()});
  ASSERT_EQ(configured.exitCode, 0) << configured.out << configured.err;
  const ProcessResult built = RunProgram({QOR_CMAKE_COMMAND, "--build", build});
  ASSERT_EQ(built.exitCode, 0) << built.out << built.err;

  const ProcessResult run = RunProgram({build + "/consumer"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, kCreated);
}

TEST_F(InstallTest, ConsumerBuiltWithPkgConfigLoadsTheModule) {
  const EnvChanges env = {{"PKG_CONFIG_PATH", Prefix() + "/lib/pkgconfig"}};
  const std::string line = std::string(QOR_CXX_COMPILER) + " -std=c++20 " + SanitizeFlags() +
                           " " QOR_TESTDATA_DIR "/install_consumer/consumer.cpp -o " + Work() +
                           "/pc-consumer $(pkg-config --cflags --libs qorhvkweb)"
                           " -DQORHVKWEB_MODULE=\\\"$(pkg-config --variable=module qorhvkweb)\\\""
                           " -Wl,-rpath,$(pkg-config --variable=libdir qorhvkweb)";
  const ProcessResult built = RunProgram({"/bin/sh", "-c", line}, env);
  ASSERT_EQ(built.exitCode, 0) << line << "\n" << built.err;

  const ProcessResult run = RunProgram({Work() + "/pc-consumer"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, kCreated);
}

// The module is the host's guest: its sources build against the installed headers and
// libraries alone, plus the wire formats' folder, and the module so built loads and serves.
TEST_F(InstallTest, ModuleSourcesBuildAgainstThePrefixAndTheWireFormats) {
  namespace fs = std::filesystem;
  const fs::path module = fs::path(QOR_MODULE_SOURCE_DIR) / "QORHvkWeb.m";
  const fs::path wire = fs::path(QOR_MODULE_SOURCE_DIR) / "WireFormat";
  std::string sources;
  for (const fs::directory_entry& source : fs::directory_iterator(module / "src")) {
    if (source.path().extension() == ".cpp") sources += " " + source.path().string();
  }
  ASSERT_FALSE(sources.empty());
  // The reader is the one wire-format source the module needs; the rest are headers.
  sources += " " + (wire / "QORHvkSimulatorReader.cpp").string();
  const std::string built = Work() + "/libQORHvkWebFromSources.so";
  const EnvChanges env = {{"PKG_CONFIG_PATH", Prefix() + "/lib/pkgconfig"}};
  // A sanitized module leaves the sanitizer runtimes to the program that loads it.
  const std::string noUndefined = SanitizeFlags().empty() ? " -Wl,--no-undefined" : "";
  const std::string line = std::string(QOR_CXX_COMPILER) + " -std=c++20 -shared -fPIC -fvisibility=hidden " +
                           "-fvisibility-inlines-hidden -Wall -Wextra -Werror " + SanitizeFlags() + sources +
                           " -I" + wire.string() + " $(pkg-config --cflags --libs qorhvkweb)" +
                           " -Wl,--version-script=" + (module / "QORHvkWeb.map").string() + noUndefined +
                           " -Wl,-rpath,$(pkg-config --variable=libdir qorhvkweb) -o " + built;
  const ProcessResult compiled = RunProgram({"/bin/sh", "-c", line}, env);
  ASSERT_EQ(compiled.exitCode, 0) << line << "\n" << compiled.err;

  const std::string consumer = Work() + "/sources-consumer";
  const std::string consumerLine = std::string(QOR_CXX_COMPILER) + " -std=c++20 " + SanitizeFlags() +
                                   " " QOR_TESTDATA_DIR "/install_consumer/consumer.cpp -o " + consumer +
                                   " $(pkg-config --cflags --libs qorhvkweb) -DQORHVKWEB_MODULE=\\\"" + built +
                                   "\\\" -Wl,-rpath,$(pkg-config --variable=libdir qorhvkweb)";
  const ProcessResult consumerBuilt = RunProgram({"/bin/sh", "-c", consumerLine}, env);
  ASSERT_EQ(consumerBuilt.exitCode, 0) << consumerLine << "\n" << consumerBuilt.err;
  const ProcessResult run = RunProgram({consumer});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, kCreated);
}

// The manual page and the completion scripts are the installed program's own.
TEST_F(InstallTest, ManPageAndCompletionsDescribeTheInstalledProgram) {
  struct Case {
    const char* file;
    std::vector<std::string> args;
  };
  const Case cases[] = {
      {"share/man/man1/hvkweb.1", {"man"}},
      {"share/bash-completion/completions/hvkweb", {"completion", "bash"}},
      {"share/zsh/site-functions/_hvkweb", {"completion", "zsh"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> argv = {Prefix() + "/bin/hvkweb"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const ProcessResult printed = RunProgram(argv);
    ASSERT_EQ(printed.exitCode, 0) << printed.err;
    EXPECT_FALSE(printed.out.empty());
    EXPECT_EQ(ReadFile(Prefix() + "/" + c.file), printed.out);
  }
  // man finds the page under the prefix.
  const ProcessResult man = RunProgram({"/usr/bin/man", "-M", Prefix() + "/share/man", "-P", "cat", "hvkweb"},
                                       {{"MANWIDTH", "80"}});
  EXPECT_EQ(man.exitCode, 0) << man.err;
  EXPECT_THAT(man.out, HasSubstr("hvkweb versions [OPTIONS]"));
}

TEST_F(InstallTest, InstalledProgramFindsTheInstalledModule) {
  // Run from elsewhere, with nothing of the build tree in reach.
  const ProcessResult demo = RunProgram({Prefix() + "/bin/hvkweb", "demo"}, {}, Work());
  EXPECT_EQ(demo.exitCode, 0) << demo.err;
  EXPECT_THAT(demo.out, HasSubstr("versions without ancestor: "));
}

}  // namespace
