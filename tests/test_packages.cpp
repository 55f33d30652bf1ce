// `cpack -G DEB` in the build folder makes the Debian packages: hvkweb, the libraries'
// runtime package and their -dev package, each naming what it depends on; unpacked into an
// empty root, the programs there run the demo on their own libraries and module.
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
#include "TestEnv.h"

namespace {

using testing::HasSubstr;
using testing::Not;

const std::string kVersion = QOR_PROJECT_VERSION;
const std::string kExactRuntime = "libqorhvkweb1 (= " + kVersion + ")";

class PackagesTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_work = std::make_unique<TempDir>();
    const ProcessResult made =
        RunProgram({QOR_CPACK_COMMAND, "-G", "DEB", "-B", Made()}, {{"LD_LIBRARY_PATH", std::nullopt}}, QOR_BUILD_DIR);
    ASSERT_EQ(made.exitCode, 0) << made.out << made.err;
    for (const char* name : {"hvkweb", "libqorhvkweb1", "libqorhvkweb-dev"}) {
      const ProcessResult unpacked = RunProgram({"dpkg-deb", "-x", Deb(name), Root()});
      ASSERT_EQ(unpacked.exitCode, 0) << name << unpacked.err;
    }
  }
  static void TearDownTestSuite() { s_work.reset(); }

  static std::string Made() { return s_work->Path() + "/made"; }
  static std::string Root() { return s_work->Path() + "/root"; }
  static std::string Deb(const std::string& name) { return Made() + "/" + name + "_" + kVersion + "_amd64.deb"; }

  // A field of a package's control file.
  static std::string Field(const std::string& name, const char* field) {
    const ProcessResult shown = RunProgram({"dpkg-deb", "-f", Deb(name), field});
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
  const std::vector<Case> cases = {
      {"hvkweb", {kExactRuntime, "libc6", "libcurl4", "libgvc6", "libstdc++6"}},
      {"libqorhvkweb1", {"libc6", "libcurl4", "libssl3", "libstdc++6"}},
      {"libqorhvkweb-dev", {kExactRuntime}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.package);
    EXPECT_EQ(Field(c.package, "Package"), std::string(c.package) + "\n");
    EXPECT_EQ(Field(c.package, "Version"), kVersion + "\n");
    const std::string depends = Field(c.package, "Depends");
    for (const std::string& needed : c.depends) EXPECT_THAT(depends, HasSubstr(needed));
  }
}

TEST_F(PackagesTest, EachFileIsInTheOnePackageItBelongsTo) {
  const std::map<std::string, std::vector<std::string>> holds = {
      {"hvkweb",
       {"usr/bin/hvkweb", "usr/bin/mockplm", "usr/share/man/man1/hvkweb.1",
        "usr/share/bash-completion/completions/hvkweb", "usr/share/zsh/site-functions/_hvkweb"}},
      {"libqorhvkweb1", {"usr/lib/libqorplatform.so.1", "usr/lib/libQORHvkPLMServices.so.1", "usr/lib/libQORHvkWeb.so"}},
      {"libqorhvkweb-dev",
       {"usr/lib/libqorplatform.so", "usr/lib/libQORHvkPLMServices.so", "usr/include/QORHvkWeb/QORObjectModel.h",
        "usr/include/QORHvkWeb/QORIHvkWebManager.h", "usr/lib/cmake/QORHvkWeb/QORHvkWebConfig.cmake",
        "usr/lib/pkgconfig/qorhvkweb.pc"}},
  };
  std::map<std::string, std::string> owner;
  for (const auto& [package, expected] : holds) {
    SCOPED_TRACE(package);
    const std::set<std::string> files = Contents(package);
    for (const std::string& file : expected) EXPECT_EQ(files.count(file), 1u) << file;
    // Debian refuses to install two packages that hold one file.
    for (const std::string& file : files) {
      const auto [at, fresh] = owner.emplace(file, package);
      EXPECT_TRUE(fresh) << file << " is in " << at->second << " too";
    }
  }
}

// The programs find the libraries and the module from their own place, not from the build.
TEST_F(PackagesTest, ProgramsLookForLibrariesBesideThemselvesOnly) {
  for (const char* program : {"usr/bin/hvkweb", "usr/bin/mockplm"}) {
    SCOPED_TRACE(program);
    const ProcessResult dynamic = RunProgram({"readelf", "-d", Root() + "/" + program});
    ASSERT_EQ(dynamic.exitCode, 0) << dynamic.err;
    EXPECT_THAT(dynamic.out, Not(HasSubstr(QOR_BUILD_DIR)));
    std::istringstream lines(dynamic.out);
    for (std::string line; std::getline(lines, line);) {
      if (line.find("RUNPATH") == std::string::npos && line.find("RPATH") == std::string::npos) continue;
      EXPECT_THAT(line, HasSubstr("[$ORIGIN"));
      EXPECT_THAT(line, Not(HasSubstr(":/"))) << "an absolute folder";
    }
  }
}

TEST_F(PackagesTest, TheUnpackedHvkwebRunsTheDemo) {
  const std::string hvkweb = Root() + "/usr/bin/hvkweb";
  const ProcessResult demo = RunProgram({hvkweb, "demo"}, {{"LD_LIBRARY_PATH", std::nullopt}});
  ASSERT_EQ(demo.exitCode, 0) << demo.out << demo.err;
  EXPECT_THAT(demo.out, HasSubstr("$ " + hvkweb + " versions --server http://127.0.0.1:"));
  // A row as the sample server answers it: the module fetched it.
  EXPECT_THAT(demo.out, HasSubstr("B94D72E100003E7766A1B0C500000301  B94D72E100003E7766A1B0C5000003F0"));
}

}  // namespace
