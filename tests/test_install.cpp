// `cmake --install` into a staging prefix gives a package that another team can build
// against, with CMake's find_package and with a plain compiler line through pkg-config,
// and whose programs find the installed module.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ServerProgram.h"
#include "TestEnv.h"

namespace {

using testing::HasSubstr;
using testing::Not;

// Both consumer tests compare the whole output with this text, so the consumer program must print
// this line, its newline included, and nothing else.
constexpr const char* kCreated = "created QOREHvkWebManager and QOREHvkModelVersionService\n";

// A consumer of sanitized libraries is built with the same sanitizers.
std::string SanitizeFlags() {
  const std::string sanitize = QOR_SANITIZE;
  // An empty setting must give no flag at all, since a bare "-fsanitize=" is no valid option. A
  // setting of "address" gives "-fsanitize=address", which is passed both to compile and to link.
  return sanitize.empty() ? "" : "-fsanitize=" + sanitize;
}

constexpr const char* kExampleDir = QOR_DOCS_SOURCE_DIR "/library-example";

// Builds the CMake project `source` against the prefix, with only the sanitizers' flags of
// its own (no -std: the package brings C++20). Answers the build folder, empty on failure.
std::string BuildWithFindPackage(const std::string& source, const std::string& build, const std::string& prefix) {
  const ProcessResult configured =
      RunProgram({QOR_CMAKE_COMMAND, "-S", source, "-B", build, "-DCMAKE_PREFIX_PATH=" + prefix,
                  "-DCMAKE_CXX_COMPILER=" QOR_CXX_COMPILER, "-DCMAKE_CXX_FLAGS=" + SanitizeFlags(),
                  "-DCMAKE_EXE_LINKER_FLAGS=" + SanitizeFlags()});
  EXPECT_EQ(configured.exitCode, 0) << configured.out << configured.err;
  if (configured.exitCode != 0) return {};
  const ProcessResult built = RunProgram({QOR_CMAKE_COMMAND, "--build", build});
  EXPECT_EQ(built.exitCode, 0) << built.out << built.err;
  return built.exitCode == 0 ? build : std::string();
}

// The port of an origin such as "http://127.0.0.1:18080".
std::string PortOf(const std::string& origin) { return origin.substr(origin.rfind(':') + 1); }

// The install runs once for the whole suite, and the tests share its result. They should only read
// below Prefix() and put what they build beside it in Work(), or one test could change what
// another one checks.
class InstallTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_stage = std::make_unique<TempDir>();
    // The install step copies what the build tree already holds and does not build first, so the
    // project has to be built before this suite runs.
    const ProcessResult installed =
        RunProgram({QOR_CMAKE_COMMAND, "--install", QOR_BUILD_DIR, "--prefix", Prefix()});
    ASSERT_EQ(installed.exitCode, 0) << installed.out << installed.err;
  }
  // The folder object is released here, when the suite ends, rather than during the destruction of
  // statics at program exit.
  static void TearDownTestSuite() { s_stage.reset(); }

  // The prefix is a subfolder of the stage, which keeps consumer builds out of the installed tree.
  // Both paths need s_stage, so they can be used only between the suite's set-up and tear-down.
  static std::string Prefix() { return s_stage->Path() + "/prefix"; }
  static std::string Work() { return s_stage->Path(); }

 private:
  // It is static because GoogleTest creates a new fixture object for each test, while the staged
  // install has to outlive them all.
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
    // The check follows symbolic links, so a library name that is a link to a file that was not
    // installed counts as missing.
    EXPECT_TRUE(std::filesystem::exists(Prefix() + "/" + file)) << file;
  }
  // Nothing of the build's private parts.
  EXPECT_FALSE(std::filesystem::exists(Prefix() + "/include/QORHvkWeb/internal"));
}

// The headers of each platform layer's internal/ and testing/ folders, and its private
// src/ ones, are for this project alone.
TEST_F(InstallTest, InstallsNoInternalOrTestingHeader) {
  namespace fs = std::filesystem;
  // This counts the headers compared. Without it, a wrong source folder or a renamed private
  // folder would leave the loops with nothing to do and the test would still pass.
  int looked = 0;
  for (const fs::directory_entry& layer : fs::directory_iterator(QOR_PLATFORM_SOURCE_DIR)) {
    for (const char* privatePart : {"internal", "testing", "src"}) {
      const fs::path dir = layer.path() / privatePart;
      // Not every layer has all three folders, and a plain file beside the layers has none, so
      // both are passed over here.
      if (!fs::is_directory(dir)) continue;
      for (const fs::directory_entry& header : fs::directory_iterator(dir)) {
        if (header.path().extension() != ".h") continue;
        ++looked;
        // Installed headers lie flat in one folder, so the file name alone is looked up. A public
        // header with the same name as a private one would therefore fail here.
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
    // The dynamic table is what other programs can link to. Demangling makes the namespaces
    // readable as "qor::", and leaving out undefined symbols keeps mere imports from counting as
    // exports.
    const ProcessResult nm =
        RunProgram({QOR_NM_COMMAND, "-D", "-C", "--defined-only", Prefix() + "/lib/" + library});
    ASSERT_EQ(nm.exitCode, 0) << nm.err;
    std::istringstream lines(nm.out);
    int symbols = 0;
    for (std::string line; std::getline(lines, line);) {
      ++symbols;
      for (const char* internalNamespace : {"qor::", "simdjson::", "httplib::", "hvkweb::", "mockplm::"}) {
        // The namespace is searched for anywhere in the line, so a standard template instantiated
        // with an internal type is caught as well as a function of that namespace.
        EXPECT_EQ(line.find(internalNamespace), std::string::npos) << line;
      }
    }
    // An empty listing would pass the loop above without having checked anything.
    EXPECT_GT(symbols, 0);
  }
}

TEST_F(InstallTest, ConsumerBuiltWithFindPackageLoadsTheModule) {
  const std::string build = BuildWithFindPackage(QOR_TESTDATA_DIR "/install_consumer", Work() + "/cmake-consumer", Prefix());
  ASSERT_FALSE(build.empty());

  const ProcessResult run = RunProgram({build + "/consumer"});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, kCreated);
}

TEST_F(InstallTest, ConsumerBuiltWithPkgConfigLoadsTheModule) {
  const EnvChanges env = {{"PKG_CONFIG_PATH", Prefix() + "/lib/pkgconfig"}};
  const std::string line = std::string(QOR_CXX_COMPILER) + " " + SanitizeFlags() +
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
  const std::string consumerLine = std::string(QOR_CXX_COMPILER) + " " + SanitizeFlags() +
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
    // The text must match byte for byte. A change to the options or the help that is built in but
    // not carried into the installed files shows up here.
    EXPECT_EQ(ReadFile(Prefix() + "/" + c.file), printed.out);
  }
  // man finds the page under the prefix.
  const ProcessResult man = RunProgram({"/usr/bin/man", "-M", Prefix() + "/share/man", "-P", "cat", "hvkweb"},
                                       {{"MANWIDTH", "80"}});
  // With cat as its pager man does not wait for a key, and the fixed width of 80 columns keeps the
  // line searched for below from depending on the terminal.
  EXPECT_EQ(man.exitCode, 0) << man.err;
  EXPECT_THAT(man.out, HasSubstr("hvkweb versions [OPTIONS]"));
}

TEST_F(InstallTest, InstalledProgramFindsTheInstalledModule) {
  // Run from elsewhere, with nothing of the build tree in reach.
  const ProcessResult demo = RunProgram({Prefix() + "/bin/hvkweb", "demo"}, {}, Work());
  EXPECT_EQ(demo.exitCode, 0) << demo.err;
  EXPECT_THAT(demo.out, HasSubstr("versions without ancestor: "));
}

// The getting-started example, built as its page says, asks the installed mock server about
// a version inside a graph, a first version and an id that no graph holds.
class LibraryExampleTest : public InstallTest {
 protected:
  void SetUp() override {
    m_server = std::make_unique<BackgroundProcess>(std::vector<std::string>{Prefix() + "/bin/mockplm", "--port", "0"});
    m_origin = ListeningOrigin(*m_server);
    ASSERT_FALSE(m_origin.empty());
  }
  void TearDown() override {
    m_server->Signal(SIGTERM);
    EXPECT_EQ(m_server->Wait(), 0);
  }

  void ExpectAnswers(const std::string& program) const {
    const ProcessResult run =
        RunProgram({program, "http", "127.0.0.1", PortOf(m_origin), "plm", "ctx-demo", "2D6C1A9E00004F1866A1B0C300000103",
                    "B94D72E100003E7766A1B0C500000301", "0000000000000000000000000000ABCD"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out,
              "2D6C1A9E00004F1866A1B0C300000103: 2D6C1A9E00004F1866A1B0C300000101 2D6C1A9E00004F1866A1B0C300000102 "
              "2D6C1A9E00004F1866A1B0C300000103\n"
              "B94D72E100003E7766A1B0C500000301: (first version) B94D72E100003E7766A1B0C500000301\n"
              "0000000000000000000000000000ABCD: not found\n");
  }

  const std::string& Origin() const { return m_origin; }

  // A wrong security context is refused by the server, and the example says so.
  void ExpectRefusal(const std::string& program) const {
    const ProcessResult run = RunProgram(
        {program, "http", "127.0.0.1", PortOf(m_origin), "plm", "ctx-other", "2D6C1A9E00004F1866A1B0C300000103"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_THAT(run.err, HasSubstr("versions_of: the server gave no version graphs"));
    EXPECT_EQ(run.out, "");
  }

 private:
  std::unique_ptr<BackgroundProcess> m_server;
  std::string m_origin;
};

TEST_F(LibraryExampleTest, BuiltWithFindPackageAsksTheServer) {
  const std::string build = BuildWithFindPackage(kExampleDir, Work() + "/example-cmake", Prefix());
  ASSERT_FALSE(build.empty());
  ExpectAnswers(build + "/versions_of");
  ExpectRefusal(build + "/versions_of");
}

TEST_F(LibraryExampleTest, BuiltWithPkgConfigAsksTheServer) {
  const EnvChanges env = {{"PKG_CONFIG_PATH", Prefix() + "/lib/pkgconfig"}};
  const std::string program = Work() + "/example-pc";
  const std::string line = std::string(QOR_CXX_COMPILER) + " " + SanitizeFlags() + " " + kExampleDir +
                           "/versions_of.cpp -o " + program +
                           " $(pkg-config --cflags --libs qorhvkweb)"
                           " -DQORHVKWEB_MODULE=\\\"$(pkg-config --variable=module qorhvkweb)\\\""
                           " -Wl,-rpath,$(pkg-config --variable=libdir qorhvkweb)";
  const ProcessResult built = RunProgram({"/bin/sh", "-c", line}, env);
  ASSERT_EQ(built.exitCode, 0) << line << "\n" << built.err;
  ExpectAnswers(program);
  ExpectRefusal(program);
}

// The page shows the example's files as they are, so that what it shows is what was run.
// As the README says: PYTHONPATH at the prefix's site folder, and Python imports the installed
// module, which asks through the installed libraries and module.
TEST_F(LibraryExampleTest, InstalledPythonModuleAsksTheServer) {
  if (std::string(QOR_PYTHON_SITE).empty()) GTEST_SKIP() << "the Python module was not built";
  const std::string script =
      "import hvkweb, sys\n"
      "print(hvkweb.__version__, hvkweb.__file__)\n"
      "with hvkweb.Client(sys.argv[1] + '/plm', 'ctx-demo') as client:\n"
      "    record = client.versions(['B94D72E100003E7766A1B0C500000301'])['B94D72E100003E7766A1B0C500000301']\n"
      "print('first version:', record.is_first_version)\n"
      "print(''.join(line for line in open('/proc/self/maps') if 'libQORHvkWeb.so' in line))\n";
  const ProcessResult run =
      RunProgram({QOR_PYTHON_EXECUTABLE, "-c", script, Origin()},
                 {{"LD_LIBRARY_PATH", std::nullopt}, {"PYTHONPATH", Prefix() + "/" + QOR_PYTHON_SITE}}, Work());
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr(Prefix() + "/" + QOR_PYTHON_SITE + "/hvkweb."));
  EXPECT_THAT(run.out, HasSubstr("first version: True"));
  EXPECT_THAT(run.out, HasSubstr(Prefix() + "/lib/libQORHvkWeb.so"));
  EXPECT_THAT(run.out, Not(HasSubstr(QOR_BUILD_DIR)));
}

TEST(LibraryPage, ShowsTheExampleVerbatim) {
  const std::string page = ReadFile(QOR_DOCS_SOURCE_DIR "/library.md");
  for (const char* file : {"versions_of.cpp", "CMakeLists.txt"}) {
    SCOPED_TRACE(file);
    const std::string text = ReadFile(std::string(kExampleDir) + "/" + file);
    ASSERT_FALSE(text.empty());
    EXPECT_NE(page.find("\n" + text + "```\n"), std::string::npos);
  }
}

// Doxygen, when there is one, makes the reference of the installed headers without a warning,
// and fails on a public name without comment.
class ApiReferenceTest : public InstallTest {
 protected:
  void SetUp() override {
    if (RunProgram({"doxygen", "--version"}).exitCode != 0) GTEST_SKIP() << "no doxygen";
    ASSERT_TRUE(std::filesystem::exists(QOR_DOXYFILE)) << QOR_DOXYFILE;
  }

  // Runs the build's Doxyfile on `input`, writing under `output`.
  static ProcessResult Reference(const std::string& input, const std::string& output) {
    const std::string line = "{ cat '" QOR_DOXYFILE "'; echo 'INPUT = " + input + "'; echo 'OUTPUT_DIRECTORY = " +
                             output + "'; } | doxygen -";
    return RunProgram({"/bin/sh", "-c", line});
  }
};

TEST_F(ApiReferenceTest, InstalledHeadersAreDocumented) {
  const std::string output = Work() + "/api";
  const ProcessResult made = Reference(Prefix() + "/include/QORHvkWeb", output);
  EXPECT_EQ(made.exitCode, 0) << made.err;
  EXPECT_EQ(made.err, "");
  EXPECT_TRUE(std::filesystem::exists(output + "/html/classQORIHvkModelVersionService.html"));
}

TEST_F(ApiReferenceTest, UndocumentedPublicNameFails) {
  const TempDir headers;
  (void)headers.Write("QORDocumented.h",
                      "/// A documented class.\nclass QORDocumented {\n public:\n  /// Documented.\n  int A();\n"
                      "  int B();\n};\n");
  const ProcessResult made = Reference(headers.Path(), Work() + "/api-undocumented");
  EXPECT_NE(made.exitCode, 0);
  EXPECT_THAT(made.err, HasSubstr("Member B() (function) of class QORDocumented is not documented"));
}

}  // namespace
