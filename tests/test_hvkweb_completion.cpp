// The completion scripts and the manual page that the built hvkweb makes of its own
// commands: bash completes what the program takes, zsh reads the script, groff the page.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TestEnv.h"
#include "HvkwebRun.h"

using testing::HasSubstr;

namespace {

using Words = std::vector<std::string>;

// A nonzero exit is a non-fatal failure, so the text is still returned and the caller goes on with
// it. The ASSERT macros cannot be used here, because they need a function that returns void.
std::string Printed(const std::vector<std::string>& args) {
  const ProcessResult run = RunHvkweb(args);
  EXPECT_EQ(run.exitCode, 0) << run.err;
  return run.out;
}

// The commands that `hvkweb --help` lists under "Subcommands:", up to the blank line
// that ends them.
Words CommandsInHelp() {
  std::istringstream help(Printed({"--help"}));
  Words commands;
  bool listing = false;
  for (std::string line; std::getline(help, line);) {
    if (line == "Subcommands:") listing = true;
    if (listing && line.empty()) break;
    if (listing && line.starts_with("  ") && std::islower(static_cast<unsigned char>(line[2])))
      commands.push_back(line.substr(2, line.find(' ', 2) - 2));
  }
  return commands;
}

// The option names that `hvkweb COMMAND --help` lists, such as "-h" and "--server": the
// lines that begin "  -h,--help" or "  --server URL".
std::set<std::string> OptionsInHelp(const std::string& command) {
  std::istringstream help(Printed({command, "--help"}));
  std::set<std::string> names;
  for (std::string line; std::getline(help, line);) {
    if (!line.starts_with("  -")) continue;
    // For "  --server URL" the space at 10 gives "--server"; "  -h,--help" gives "-h,--help",
    // which the comma split turns into two names.
    std::istringstream spelled(line.substr(2, line.find(' ', 2) - 2));
    for (std::string name; std::getline(spelled, name, ',');) names.insert(name);
  }
  return names;
}

// The script is generated once and shared by the tests of the suite, while each call of Complete
// starts a new bash, so no completion state passes from one case to the next.
class BashCompletionTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    s_dir = std::make_unique<TempDir>();
    s_script = s_dir->Write("hvkweb.bash", Printed({"completion", "bash"}));
  }
  static void TearDownTestSuite() { s_dir.reset(); }

  // What the completion function offers for the command line `words`, the last of them
  // the word under the cursor.
  static std::set<std::string> Complete(const Words& words) {
    std::string array;
    // The single quotes keep an empty last word as an array element and stop bash from expanding
    // anything. A word must therefore contain no single quote itself, and the list must not be
    // empty, since the cursor index is its size minus one.
    for (const std::string& word : words) array += " '" + word + "'";
    const std::string line = "source '" + s_script + "' && COMP_WORDS=(" + array +
                             ") && COMP_CWORD=" + std::to_string(words.size() - 1) +
                             " && _hvkweb && printf '%s\\n' \"${COMPREPLY[@]}\"";
    const ProcessResult run = RunProgram({"/bin/bash", "--norc", "--noprofile", "-c", line});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // A command that fails inside the completion function can still leave exit code 0, so its
    // message on stderr is checked separately.
    EXPECT_EQ(run.err, "");
    std::set<std::string> offered;
    std::istringstream lines(run.out);
    for (std::string word; std::getline(lines, word);) {
      // With an empty COMPREPLY, printf still prints one blank line; dropping it makes "nothing
      // offered" an empty set.
      if (!word.empty()) offered.insert(word);
    }
    return offered;
  }

  static std::string Script() { return s_script; }
  // Valid only between SetUpTestSuite and TearDownTestSuite, which create and release the
  // directory.
  static const TempDir& Dir() { return *s_dir; }

 private:
  static std::unique_ptr<TempDir> s_dir;
  static std::string s_script;
};

std::unique_ptr<TempDir> BashCompletionTest::s_dir;
std::string BashCompletionTest::s_script;

TEST_F(BashCompletionTest, ScriptIsValidBash) {
  // With -n bash only parses the script. Sourcing it next shows that it registers _hvkweb, the
  // function that Complete calls directly.
  const ProcessResult run = RunProgram({"/bin/bash", "-n", Script()});
  EXPECT_EQ(run.exitCode, 0) << run.err;
  const ProcessResult registered =
      RunProgram({"/bin/bash", "--norc", "-c", "source '" + Script() + "' && complete -p hvkweb"});
  EXPECT_EQ(registered.out, "complete -F _hvkweb hvkweb\n") << registered.err;
}

TEST_F(BashCompletionTest, CompletesWhatTheProgramTakes) {
  const std::string dir = Dir().Path();
  Dir().Write("ca.pem", "");
  ASSERT_EQ(RunProgram({"/bin/mkdir", dir + "/sub"}).exitCode, 0);
  struct Case {
    Words words;
    std::set<std::string> offered;
  };
  const Case cases[] = {
      {{"hvkweb", "ver"}, {"versions"}},
      {{"hvkweb", "m"}, {"man", "mock-server"}},
      {{"hvkweb", "--v"}, {"--version"}},
      {{"hvkweb", "versions", "--for"}, {"--format"}},
      {{"hvkweb", "versions", "-v", "--for"}, {"--format"}},
      {{"hvkweb", "--help", "ver"}, {"versions"}},
      {{"hvkweb", "versions", "--format", ""}, {"table", "json", "jsonl", "csv", "dot", "svg"}},
      {{"hvkweb", "-V"}, {"-V"}},
      {{"hvkweb", "help", "re"}, {"record", "request"}},
      {{"hvkweb", "request", "-"}, OptionsInHelp("request")},
      {{"hvkweb", "request", "-X", ""}, {"GET", "POST", "PUT", "DELETE"}},
      {{"hvkweb", "versions", "--format", "=", "s"}, {"svg"}},
      {{"hvkweb", "--version", "request", "--format", "j"}, {"json"}},
      {{"hvkweb", "completion", ""}, {"bash", "zsh"}},
      {{"hvkweb", "versions", "--server", ""}, {}},
      {{"hvkweb", "versions", "--cacert", dir + "/c"}, {dir + "/ca.pem"}},
      {{"hvkweb", "record", "--out", dir + "/"}, {dir + "/sub"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.words));
    EXPECT_EQ(Complete(c.words), c.offered);
  }
}

TEST_F(BashCompletionTest, OffersEveryCommandAndOptionOfTheHelp) {
  const Words commands = CommandsInHelp();
  // Without this guard, help text that could not be parsed would give an empty list and the loop
  // below would check nothing.
  ASSERT_THAT(commands, testing::Contains("completion"));
  EXPECT_EQ(Complete({"hvkweb", ""}), std::set<std::string>(commands.begin(), commands.end()));
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    const std::set<std::string> options = OptionsInHelp(command);
    ASSERT_THAT(options, testing::Contains("--help"));
    // Comparing whole sets fails both for an option the script lacks and for one the help does not
    // list.
    EXPECT_EQ(Complete({"hvkweb", command, "-"}), options);
  }
}

// Words offered by each call of compadd, one line per call, as complete_with_zsh.zsh prints them.
std::set<std::string> WordsOf(const std::string& lines) {
  std::set<std::string> words;
  std::istringstream in(lines);
  for (std::string word; in >> word;) words.insert(word);
  return words;
}

TEST(ZshCompletion, CompletesWhatTheProgramTakes) {
  TempDir dir;
  ASSERT_EQ(RunProgram({"/bin/mkdir", dir.Path() + "/fpath", dir.Path() + "/sub"}).exitCode, 0);
  const std::string script = dir.Write("fpath/_hvkweb", Printed({"completion", "zsh"}));
  const ProcessResult syntax = RunProgram({"/usr/bin/zsh", "-n", script});
  EXPECT_EQ(syntax.exitCode, 0) << syntax.err;
  dir.Write("ca.pem", "");
  const Words commands = CommandsInHelp();
  struct Case {
    std::string line;
    std::set<std::string> offered;
  };
  const Case cases[] = {
      {"hvkweb ", std::set<std::string>(commands.begin(), commands.end())},
      {"hvkweb ver", {"versions"}},
      {"hvkweb versions --for", {"--format"}},
      {"hvkweb versions -v --for", {"--format"}},
      {"hvkweb versions --format ", {"table", "json", "jsonl", "csv", "dot", "svg"}},
      {"hvkweb help re", {"record", "request"}},
      {"hvkweb request -X ", {"GET", "POST", "PUT", "DELETE"}},
      {"hvkweb request --format=", {"text", "json"}},
      {"hvkweb completion ", {"bash", "zsh"}},
      {"hvkweb versions --cacert " + dir.Path() + "/c", {"ca.pem"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // Bounded: a completion that hangs ends with the time-out.
    const ProcessResult run = RunProgram(
        {"/usr/bin/timeout", "20", "/usr/bin/zsh", "-f", QOR_ZSH_COMPLETER, dir.Path() + "/fpath", c.line});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const std::set<std::string> offered = WordsOf(run.out);
    // A file name is offered with the folders of its path, one by one.
    for (const std::string& word : c.offered) EXPECT_TRUE(offered.contains(word)) << word << "\n" << run.out;
    if (c.line.find('/') == std::string::npos) {
      EXPECT_EQ(offered, c.offered) << run.out;
    }
  }
}

TEST(ManPage, FormatsCleanlyAndNamesEveryCommandAndOption) {
  TempDir dir;
  const std::string page = dir.Write("hvkweb.1", Printed({"man"}));
  const ProcessResult formatted = RunProgram({"/usr/bin/groff", "-man", "-Tutf8", "-ww", "-z", page});
  EXPECT_EQ(formatted.exitCode, 0);
  EXPECT_EQ(formatted.err, "") << "groff warnings";
  const std::string text = ReadFile(page);
  EXPECT_THAT(text, testing::MatchesRegex("(.|\n)*\n\\.TH HVKWEB 1 \"\" \"hvkweb [0-9.]+\"(.|\n)*"));
  for (const char* section :
       {".SH NAME", ".SH SYNOPSIS", ".SH COMMANDS", ".SH EXAMPLES", ".SH \"EXIT STATUS\"", ".SH ENVIRONMENT"})
    EXPECT_THAT(text, HasSubstr(std::string("\n") + section + "\n"));
  for (const std::string& command : CommandsInHelp()) {
    SCOPED_TRACE(command);
    EXPECT_THAT(text, HasSubstr("\n.SS \"hvkweb " + command + " [OPTIONS]"));
    for (const std::string& option : OptionsInHelp(command)) {
      std::string roff;
      for (const char c : option) roff += c == '-' ? std::string("\\-") : std::string(1, c);
      EXPECT_THAT(text, HasSubstr("\\fB" + roff + "\\fR")) << option;
    }
  }
  EXPECT_THAT(text, HasSubstr("\n.B HVKWEB_SERVER\n"));
}

}  // namespace
