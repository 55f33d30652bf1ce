// `cpack -G DEB` in the build folder makes the Debian packages: hvkweb, the libraries'
// runtime package, their -dev package and the Python module's, each naming what it depends on;
// unpacked into an empty root, the programs there run the demo on their own libraries and
// module, and Debian's interpreter imports the Python module from there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "ClosedPort.h"
#include "TestEnv.h"

namespace {

using testing::HasSubstr;
using testing::Not;

const std::string kVersion = QOR_PROJECT_VERSION;
// Built from kVersion, which must stay defined above it. The "=" pins the runtime to this very
// build: for version 1.2.3 the text is "libqorhvkweb1 (= 1.2.3)", so a looser bound such as ">="
// fails the tests.
const std::string kExactRuntime = "libqorhvkweb1 (= " + kVersion + ")";
const std::string kPythonFolder = "usr/lib/python3/dist-packages";

std::vector<std::string> PackageNames() {
  std::vector<std::string> names = {"hvkweb", "libqorhvkweb1", "libqorhvkweb-dev"};
  if (QOR_PYTHON_PACKAGE) names.push_back("python3-hvkweb");
  return names;
}

// The suite makes and unpacks the packages once, and its tests share the result: Made() holds the
// .deb files for the tests of fields and contents, Root() the merged tree for those that run or
// inspect programs.
class PackagesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_work = std::make_unique<TempDir>();
    const ProcessResult made =
        RunProgram({QOR_CPACK_COMMAND, "-G", "DEB", "-B", Made()}, {{"LD_LIBRARY_PATH", std::nullopt}}, QOR_BUILD_DIR);
    // A fatal failure returns from this function at once, so nothing is unpacked after a failed
    // cpack.
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
    for (const std::string& name : PackageNames()) {
      // Every package goes into the same root, since programs from one need libraries from
      // another. Extraction with -x neither checks dependencies nor runs install scripts, so
      // Depends needs its own test.
      const ProcessResult unpacked = RunProgram({"dpkg-deb", "-x", Deb(name), Root()});
      ASSERT_EQ(unpacked.exitCode, 0) << name << unpacked.err;
    }
  }
  static void TearDownTestSuite() { s_work.reset(); }

  static std::string Made() { return s_work->Path() + "/made"; }
  static std::string Root() { return s_work->Path() + "/root"; }
  static std::string Deb(const std::string& name) { return Made() + "/" + name + "_" + kVersion + "_amd64.deb"; }

  // The unpacked extension module, "" when there is none.
  static std::string PythonExtension() {
    // With an error code, a missing folder gives an empty iteration instead of an exception, and
    // the caller gets "".
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(Root() + "/" + kPythonFolder, error)) {
      const std::string name = entry.path().filename().string();
      // The middle of the name varies with the interpreter, as in
      // hvkweb.cpython-312-x86_64-linux-gnu.so. The suffix test keeps out hvkweb.pyi, which starts
      // the same way.
      if (name.starts_with("hvkweb.") && name.ends_with(".so")) return entry.path().string();
    }
    return "";
  }

  // A field of a package's control file.
  static std::string Field(const std::string& name, const char* field) {
    // Asked for a single field, dpkg-deb prints its value alone and a newline, so exact
    // comparisons must add "\n".
    const ProcessResult shown = RunProgram({"dpkg-deb", "-f", Deb(name), field});
    // ASSERT_EQ would not compile here, as it returns without a value; a failure is recorded and
    // the caller goes on.
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    return shown.out;
  }

  // The files and links a package holds, without the folders, as "usr/bin/hvkweb".
  static std::set<std::string> Contents(const std::string& name) {
    const ProcessResult listed = RunProgram({"dpkg-deb", "--fsys-tarfile", Deb(name)});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    TempDir tar;
    const ProcessResult names = RunProgram({"tar", "-tf", tar.Write("p.tar", listed.out)});
    std::set<std::string> files;
    std::istringstream lines(names.out);
    for (std::string line; std::getline(lines, line);) {
      // tar lists folders with a trailing slash. They must be dropped, because packages may share
      // folders such as usr/bin, and the check for a single owner would trip on them.
      if (line.empty() || line.back() == '/') continue;
      files.insert(line.starts_with("./") ? line.substr(2) : line);
    }
    return files;
  }

 private:
  static std::unique_ptr<TempDir> s_work;
};

std::unique_ptr<TempDir> PackagesTest::s_work;

TEST_F(PackagesTest, EachPackageNamesWhatItNeeds) {
  struct Case {
    const char* package;
    std::vector<std::string> depends;
  };
  // Names are matched as substrings, so any version bound passes, and so does a longer name:
  // "libcurl4" is found in "libcurl4t64" too.
  std::vector<Case> cases = {
      {"hvkweb", {kExactRuntime, "libc6", "libcurl4", "libgvc6", "libstdc++6"}},
      {"libqorhvkweb1", {"libc6", "libcurl4", "libssl3", "libstdc++6"}},
      {"libqorhvkweb-dev", {kExactRuntime}},
  };
  if (QOR_PYTHON_PACKAGE)
    cases.push_back({"python3-hvkweb", {kExactRuntime, std::string("python3 (>= ") + QOR_PYTHON_VERSION + ")"}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.package);
    EXPECT_EQ(Field(c.package, "Package"), std::string(c.package) + "\n");
    EXPECT_EQ(Field(c.package, "Version"), kVersion + "\n");
    const std::string depends = Field(c.package, "Depends");
    for (const std::string& needed : c.depends) EXPECT_THAT(depends, HasSubstr(needed));
  }
}

TEST_F(PackagesTest, EachFileIsInTheOnePackageItBelongsTo) {
  // These lists are minimums: a package may hold more files, as long as no other package here
  // holds them too. Unversioned .so names of the versioned libraries, which linking uses, belong
  // with the headers.
  std::map<std::string, std::vector<std::string>> holds = {
      {"hvkweb",
       {"usr/bin/hvkweb", "usr/bin/mockplm", "usr/share/man/man1/hvkweb.1",
        "usr/share/bash-completion/completions/hvkweb", "usr/share/zsh/site-functions/_hvkweb"}},
      {"libqorhvkweb1", {"usr/lib/libqorplatform.so.1", "usr/lib/libQORHvkPLMServices.so.1", "usr/lib/libQORHvkWeb.so"}},
      {"libqorhvkweb-dev",
       {"usr/lib/libqorplatform.so", "usr/lib/libQORHvkPLMServices.so", "usr/include/QORHvkWeb/QORObjectModel.h",
        "usr/include/QORHvkWeb/QORIHvkWebManager.h", "usr/lib/cmake/QORHvkWeb/QORHvkWebConfig.cmake",
        "usr/lib/pkgconfig/qorhvkweb.pc"}},
  };
  if (QOR_PYTHON_PACKAGE) holds["python3-hvkweb"] = {kPythonFolder + "/hvkweb.pyi"};
  std::map<std::string, std::string> owner;
  for (const auto& [package, expected] : holds) {
    SCOPED_TRACE(package);
    const std::set<std::string> files = Contents(package);
    for (const std::string& file : expected) EXPECT_EQ(files.count(file), 1u) << file;
    // Debian refuses to install two packages that hold one file.
    for (const std::string& file : files) {
      // emplace keeps the first owner. The map visits libqorhvkweb-dev before libqorhvkweb1, so a
      // file in both is reported under the latter as being in the former too.
      const auto [at, fresh] = owner.emplace(file, package);
      EXPECT_TRUE(fresh) << file << " is in " << at->second << " too";
    }
  }
}

// The programs find the libraries and the module from their own place, not from the build.
TEST_F(PackagesTest, ProgramsLookForLibrariesBesideThemselvesOnly) {
  std::vector<std::string> programs = {Root() + "/usr/bin/hvkweb", Root() + "/usr/bin/mockplm"};
  if (QOR_PYTHON_PACKAGE) {
    programs.push_back(PythonExtension());
    ASSERT_FALSE(programs.back().empty()) << "no extension module in " << kPythonFolder;
  }
  for (const std::string& program : programs) {
    SCOPED_TRACE(program);
    const ProcessResult dynamic = RunProgram({"readelf", "-d", program});
    ASSERT_EQ(dynamic.exitCode, 0) << dynamic.err;
    EXPECT_THAT(dynamic.out, Not(HasSubstr(QOR_BUILD_DIR)));
    std::istringstream lines(dynamic.out);
    for (std::string line; std::getline(lines, line);) {
      // Both spellings are needed, since "RUNPATH" does not contain "RPATH". A program with
      // neither entry passes.
      if (line.find("RUNPATH") == std::string::npos && line.find("RPATH") == std::string::npos) continue;
      // readelf prints the path in brackets, as in [$ORIGIN/../lib], so this ties its first folder
      // to the program's own place. The ":/" check below catches an absolute folder later in the
      // list, as in [$ORIGIN/../lib:/opt/lib].
      EXPECT_THAT(line, HasSubstr("[$ORIGIN"));
      EXPECT_THAT(line, Not(HasSubstr(":/"))) << "an absolute folder";
    }
  }
}

TEST_F(PackagesTest, TheUnpackedHvkwebRunsTheDemo) {
  const std::string hvkweb = Root() + "/usr/bin/hvkweb";
  // The loader searches LD_LIBRARY_PATH before RUNPATH, so an inherited value could let other
  // libraries stand in for the unpacked ones.
  const ProcessResult demo = RunProgram({hvkweb, "demo"}, {{"LD_LIBRARY_PATH", std::nullopt}});
  ASSERT_EQ(demo.exitCode, 0) << demo.out << demo.err;
  EXPECT_THAT(demo.out, HasSubstr("$ " + hvkweb + " versions --server http://127.0.0.1:"));
  // A row as the sample server answers it: the module fetched it.
  EXPECT_THAT(demo.out, HasSubstr("B94D72E100003E7766A1B0C500000301  B94D72E100003E7766A1B0C5000003F0"));
}

// Debian's interpreter imports the unpacked module, which loads the unpacked libraries and
// module: its question fails at the exchange, which only the module makes.
TEST_F(PackagesTest, DebiansPythonImportsTheUnpackedModule) {
  if (!QOR_PYTHON_PACKAGE) GTEST_SKIP() << "the Python module was not built";
  const ClosedPort closed;
  // With -c the URL arrives as sys.argv[1]. Only ExchangeError is caught: any other exception, a
  // failed import included, ends the script with a nonzero exit code. The last line prints where
  // the loaded module is mapped from.
  const std::string script =
      "import hvkweb, sys\n"
      "print(hvkweb.__version__, hvkweb.__file__)\n"
      "try:\n"
      "    hvkweb.Client(sys.argv[1], 'context').versions(['B94D72E100003E7766A1B0C500000301'])\n"
      "except hvkweb.ExchangeError as error:\n"
      "    print('exchange failed', error.code)\n"
      "print(''.join(line for line in open('/proc/self/maps') if 'libQORHvkWeb.so' in line))\n";
  // The full path passes over a virtual environment's python3 on PATH. PYTHONPATH comes before the
  // system's package folders, and PYTHONNOUSERSITE leaves out the user's own, so an installed copy
  // cannot be imported instead.
  const ProcessResult run = RunProgram({"/usr/bin/python3", "-c", script, closed.Url("")},
                                       {{"LD_LIBRARY_PATH", std::nullopt},
                                        {"PYTHONPATH", Root() + "/" + kPythonFolder},
                                        {"PYTHONNOUSERSITE", "1"}});
  ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
  EXPECT_THAT(run.out, HasSubstr(kVersion + " " + Root() + "/" + kPythonFolder + "/hvkweb."));
  EXPECT_THAT(run.out, HasSubstr("exchange failed"));
  EXPECT_THAT(run.out, HasSubstr(Root() + "/usr/lib/libQORHvkWeb.so"));
  EXPECT_THAT(run.out, Not(HasSubstr(QOR_BUILD_DIR)));
}

}  // namespace
