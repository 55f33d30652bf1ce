// hvkweb's named servers: a profile of $XDG_CONFIG_HOME/hvkweb/config.toml aims the command
// at the suite's mock server; options and the environment win over it; a bad file is a usage
// error naming its place; a file that others may read while it holds a secret is warned of.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ClosedPort.h"
#include "HvkwebFixture.h"
#include "HvkwebRun.h"
#include "TestEnv.h"

namespace {

using testing::HasSubstr;
using testing::Not;
using testing::StartsWith;

// Warnings carry no command name, whereas the usage errors checked below begin with "hvkweb
// versions: error: ".
constexpr const char* kWarning = "hvkweb: warning: ";

// GoogleTest builds a new fixture object for each test, so each has its own m_config folder and no
// configuration file until it writes one. A test calls WriteConfig, then runs hvkweb with
// ConfigEnv, which points the command at that folder instead of the configuration of whoever runs
// the suite.
class HvkwebProfilesTest : public HvkwebFixture {
 protected:
  // Writes `content` as the configuration file with `mode`; answers its path.
  std::string WriteConfig(const std::string& content, mode_t mode = 0600) const {
    const TempDir& dir = m_config;
    // Succeeds too when the folder is already there, so a loop over cases can call WriteConfig
    // again and replace the file.
    std::filesystem::create_directories(dir.Path() + "/hvkweb");
    const std::string path = dir.Write("hvkweb/config.toml", content);
    // Set explicitly, because the umask would alter a mode given at creation, and a file rewritten
    // in a loop could keep the mode of the case before.
    EXPECT_EQ(chmod(path.c_str(), mode), 0);
    return path;
  }
  // The environment that makes hvkweb read that file, on top of `more`.
  EnvChanges ConfigEnv(EnvChanges more = {}) const {
    // `more` is taken by value, so adding to it leaves the caller's list, such as a case's env, as
    // it was.
    more.emplace_back("XDG_CONFIG_HOME", m_config.Path());
    return more;
  }
  // A profile aimed at the suite's server with its security context, plus `extra` lines.
  static std::string LiveProfile(const std::string& name, const std::string& extra = "") {
    return "[profiles." + name + "]\nserver = \"" + ServerUrl() + "\"\nsecurity-context = \"" +
           Params().securityContext + "\"\n" + extra;
  }
  // Reads the header of the last recorded request. At least one request must have been recorded,
  // as back() of an empty list is undefined.
  static std::string SentContext() { return Server().Requests().back().Header(qorwire::kSecurityContextHeader); }

  TempDir m_config;
};

TEST_F(HvkwebProfilesTest, TheProfileNamedByOptionOrEnvironmentIsUsed) {
  // The profile "other" aims at a different port, so a run that wrongly picked it would leave the
  // suite's server without a request.
  WriteConfig("[profiles.other]\nserver = \"http://127.0.0.1:1/none\"\n\n" + LiveProfile("dev"));
  struct Case {
    const char* name;
    std::vector<std::string> args;
    EnvChanges env;
  };
  const Case cases[] = {
      {"--profile", {"versions", "--profile", "dev", "p4"}, {}},
      {"HVKWEB_PROFILE", {"versions", "p4"}, {{"HVKWEB_PROFILE", "dev"}}},
      {"--profile over HVKWEB_PROFILE", {"versions", "--profile", "dev", "p4"}, {{"HVKWEB_PROFILE", "other"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().ClearRequests();
    const ProcessResult run = RunHvkweb(c.args, ConfigEnv(c.env));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // The arguments ask only for p4, so p5 can come only from the server's answer.
    EXPECT_THAT(run.out, HasSubstr("p5"));
    EXPECT_EQ(run.err, "");
    ExpectOneExchange();
    EXPECT_EQ(SentContext(), Params().securityContext);
  }
}

TEST_F(HvkwebProfilesTest, EveryCommandThatTalksToAServerTakesAProfile) {
  WriteConfig(LiveProfile("dev"));
  const std::vector<std::vector<std::string>> commands = {
      {"request", "--profile", "dev", "--csrf", "/resources/v1/kvrt/versiongraph", R"({"graphRequests":[]})"},
      {"doctor", "--profile", "dev"},
  };
  for (const std::vector<std::string>& args : commands) {
    SCOPED_TRACE(args.front());
    Server().ClearRequests();
    const ProcessResult run = RunHvkweb(args, ConfigEnv());
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // At least one rather than exactly one: the loop is about the context each command sends, not
    // about how many requests it makes.
    EXPECT_GE(Seen("POST", kVersionGraphPath), 1);
    for (const mockplm::RecordedRequest& request : Server().Requests()) {
      // Only the POSTs are held to carry the security context; requests of other methods are
      // passed over.
      if (request.method != "POST") continue;
      EXPECT_EQ(request.Header(qorwire::kSecurityContextHeader), Params().securityContext);
    }
  }
}

TEST_F(HvkwebProfilesTest, OptionsAndEnvironmentWinOverTheProfile) {
  const ClosedPort closed;
  // Both values differ from the live ones: a request that reaches the suite's server proves the
  // server was overridden, and the header tells whether the context came from the file or from the
  // case.
  WriteConfig("[profiles.far]\nserver = \"" + closed.Url("/plm") + "\"\nsecurity-context = \"from-file\"\n");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    EnvChanges env;
  };
  const Case cases[] = {
      {"options", {"versions", "--profile", "far", "--server", ServerUrl(), "--security-context",
                   Params().securityContext, "p4"}, {}},
      {"environment variables",
       {"versions", "--profile", "far", "p4"},
       {{"HVKWEB_SERVER", ServerUrl()}, {"HVKWEB_SECURITY_CONTEXT", Params().securityContext}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Server().ClearRequests();
    const ProcessResult run = RunHvkweb(c.args, ConfigEnv(c.env));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ExpectOneExchange();
    EXPECT_EQ(SentContext(), Params().securityContext);
  }
  // Only the server given: the context still comes from the file.
  Server().ClearRequests();
  // Each setting is overridden on its own, so --server must not discard the rest of the profile.
  // The header alone is judged here, not the exit code.
  const ProcessResult mixed = RunHvkweb({"versions", "--profile", "far", "--server", ServerUrl(), "p4"}, ConfigEnv());
  // Fatal, because SentContext needs a recorded request.
  ASSERT_FALSE(Server().Requests().empty()) << mixed.err;
  EXPECT_EQ(SentContext(), "from-file");
}

TEST_F(HvkwebProfilesTest, TheProfilesBatchHoldsUnlessAnOptionGivesOne) {
  WriteConfig(LiveProfile("dev", "batch = 1\n"));
  const ProcessResult batched = RunHvkweb({"versions", "--profile", "dev", "p1", "p4"}, ConfigEnv());
  EXPECT_EQ(batched.exitCode, 0) << batched.err;
  // With batch = 1 the two ids p1 and p4 go out in two POSTs; below, --batch 10 fits both into
  // one.
  EXPECT_EQ(Seen("POST", kVersionGraphPath), 2);

  // Without this the two POSTs of the first run would be counted again.
  Server().ClearRequests();
  const ProcessResult whole = RunHvkweb({"versions", "--profile", "dev", "--batch", "10", "p1", "p4"}, ConfigEnv());
  EXPECT_EQ(whole.exitCode, 0) << whole.err;
  EXPECT_EQ(Seen("POST", kVersionGraphPath), 1);
}

TEST_F(HvkwebProfilesTest, TheProfilesProxyServesEveryRequest) {
  const ClosedPort closed;
  // The server itself is live and only the proxy is unreachable, so a request that bypassed the
  // proxy would succeed and be recorded.
  WriteConfig(LiveProfile("dev", "proxy = \"" + closed.Url("") + "\"\n"));
  const ProcessResult run = RunHvkweb({"versions", "--profile", "dev", "p4"}, ConfigEnv());
  // A failed connection exits with 1, unlike the usage errors, which exit with 2.
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.err, HasSubstr("from the proxy " + closed.Url("")));
  EXPECT_TRUE(Server().Requests().empty());
}

TEST_F(HvkwebProfilesTest, ACookieFileUnderHomeIsLoaded) {
  const TempDir home;
  (void)home.Write("cookies.txt", "127.0.0.1\tFALSE\t/\tFALSE\t0\tbrowser\tlogin-51c2\n");
  // No shell sees this path, so hvkweb itself has to resolve the ~, and it must do so against the
  // HOME given to the run.
  WriteConfig(LiveProfile("dev", "cookie-file = \"~/cookies.txt\"\n"));
  const ProcessResult run = RunHvkweb({"versions", "--profile", "dev", "p4"}, ConfigEnv({{"HOME", home.Path()}}));
  EXPECT_EQ(run.exitCode, 0) << run.err;
  ASSERT_FALSE(Server().Requests().empty());
  EXPECT_THAT(Server().Requests().back().Header("Cookie"), HasSubstr("browser=login-51c2"));
}

TEST_F(HvkwebProfilesTest, WithoutXdgConfigHomeTheFileIsUnderHome) {
  const TempDir home;
  std::filesystem::create_directories(home.Path() + "/.config/hvkweb");
  (void)home.Write(".config/hvkweb/config.toml", LiveProfile("dev"));
  // ConfigEnv is not used here because it would set XDG_CONFIG_HOME. The nullopt takes the
  // variable away, so that a value inherited from the caller cannot lead hvkweb to another file.
  const ProcessResult run = RunHvkweb({"versions", "--profile", "dev", "p4"},
                                      {{"HOME", home.Path()}, {"XDG_CONFIG_HOME", std::nullopt}});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  ExpectOneExchange();
}

TEST_F(HvkwebProfilesTest, NoProfileNamedLeavesTheFileUnread) {
  // The table header is never closed, so any attempt to parse the file would fail. Live supplies
  // the connection without naming a profile.
  WriteConfig("[profiles.broken\n");
  const ProcessResult run = RunHvkweb(Live({"versions", "p4"}), ConfigEnv());
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.err, "");
}

TEST_F(HvkwebProfilesTest, ABadFileIsAUsageErrorNamingItsPlace) {
  struct Case {
    const char* name;
    std::string content;
    std::string where;
    std::string what;
  };
  // Places are line:column, both counted from 1, and point at the value when the value is at
  // fault: in "server = 5" the 5 stands at column 10. The unclosed "[profiles.prod" has 14
  // characters, so its error is at column 15. A profile that is not found has no place but the
  // file. An empty `what` leaves the wording of syntax errors open.
  const Case cases[] = {
      {"an unknown profile", LiveProfile("dev") + "[profiles.test]\n", "config.toml: ", "no profile 'prod'"},
      {"a mistyped profile", LiveProfile("prd"), "config.toml: ", "no profile 'prod' (did you mean 'prd'?)"},
      {"an unknown key", LiveProfile("prod") + "servr = \"x\"\n", "config.toml:4:1: ", "unknown key 'servr'"},
      {"an unknown table", "[servers.prod]\n", "config.toml:1:2: ", "unknown key 'servers'"},
      {"a profile that is no table", "[profiles]\nprod = 1\n", "config.toml:2:8: ", "profile 'prod' must be a table"},
      {"a number as the server", "[profiles.prod]\nserver = 5\n", "config.toml:2:10: ", "'server' takes a string"},
      {"a text as the batch", "[profiles.prod]\nbatch = \"5\"\n", "config.toml:2:9: ", "'batch' takes a whole number"},
      {"a batch of zero", "[profiles.prod]\nbatch = 0\n", "config.toml:2:9: ", "'batch' takes a whole number"},
      {"a server that is no URL", "[profiles.prod]\nserver = \"plm.example\"\n", "config.toml:2:10: ",
       "'server': "},
      {"a missing CA file", "[profiles.prod]\ncacert = \"/nonexistent/ca.pem\"\n", "config.toml:2:10: ",
       "'cacert': "},
      {"a TOML syntax error", "[profiles.prod\nserver = \"x\"\n", "config.toml:1:15: ", ""},
      {"a repeated key", "[profiles.prod]\nbatch = 1\nbatch = 2\n", "config.toml:3:", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteConfig(c.content);
    const ProcessResult run = RunHvkweb({"versions", "--profile", "prod", "p4"}, ConfigEnv());
    EXPECT_EQ(run.exitCode, 2);
    // Cuts the path after its last slash and keeps the folder, since each `where` starts with the
    // file name itself.
    EXPECT_THAT(run.err, StartsWith("hvkweb versions: error: --profile: " + path.substr(0, path.rfind('/') + 1) +
                                    c.where + c.what));
    EXPECT_EQ(run.out, "");
  }
  // The folder "none" is never created, so here the file is absent rather than faulty.
  const ProcessResult missing = RunHvkweb({"versions", "--profile", "prod", "p4"},
                                          {{"XDG_CONFIG_HOME", m_config.Path() + "/none"}});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_THAT(missing.err, HasSubstr("no configuration file " + m_config.Path() + "/none/hvkweb/config.toml"));
  // Requests are not cleared anywhere in this test, so this one check covers all the runs above.
  EXPECT_TRUE(Server().Requests().empty());
}

TEST_F(HvkwebProfilesTest, AFileOthersMayReadWarnsWhenItHoldsASecret) {
  struct Case {
    const char* name;
    std::string content;
    mode_t mode;
    bool warned;
  };
  // Read permission for the group alone is enough to warn. The cookie file belongs to profile b
  // while the run uses dev: the whole file is judged, not just the chosen profile. A server URL by
  // itself does not count as a secret.
  const Case cases[] = {
      {"a security context, readable by all", LiveProfile("dev"), 0644, true},
      {"a security context, readable by the group", LiveProfile("dev"), 0640, true},
      {"a security context, the owner's only", LiveProfile("dev"), 0600, false},
      {"a cookie file in another profile, readable by all",
       "[profiles.dev]\nserver = \"" + ServerUrl() + "\"\n[profiles.b]\ncookie-file = \"/dev/null\"\n", 0644, true},
      {"no secret, readable by all", "[profiles.dev]\nserver = \"" + ServerUrl() + "\"\n", 0644, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteConfig(c.content, c.mode);
    // The context from the environment, for the profiles that keep none.
    const ProcessResult run = RunHvkweb({"versions", "--profile", "dev", "p4"},
                                        ConfigEnv({{"HVKWEB_SECURITY_CONTEXT", Params().securityContext}}));
    // The warning does not stop the command; it still does its work and exits with 0.
    EXPECT_EQ(run.exitCode, 0) << run.err;
    if (!c.warned) {
      EXPECT_THAT(run.err, Not(HasSubstr(kWarning)));
      continue;
    }
    // Compares the whole of stderr, so a second warning or any other message would fail the case.
    EXPECT_EQ(run.err, std::string(kWarning) + path +
                           " can be read by others and holds a security context or names a cookie file "
                           "(chmod 600 it)\n");
  }
}

}  // namespace
