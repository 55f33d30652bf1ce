// Usage for people: hvkweb alone shows its help; every command's help ends with examples
// and `hvkweb help COMMAND` shows the same; -V is --version; a mistyped command or option
// is named with the nearest one that exists, when one is near enough.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "NearestName.h"
#include "HvkwebRun.h"

using testing::HasSubstr;

namespace {

// Runs the hvkweb program through RunHvkweb and checks its exit code, stdout and stderr for help,
// version and mistyped input, then calls NearestName and EditDistance directly. ExamplesIn cuts
// the examples out of a help text, and the tests of the help and of the manual page both use it.
// Three tests loop over kCommands, so a name added there must have examples in its help, a section
// in the manual page and an answer from the help command. Where two spellings must agree, one run
// is compared with another, not with stored text.
TEST(HvkwebUsage, AloneItPrintsItsHelp) {
  const ProcessResult run = RunHvkweb({});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_THAT(run.out, HasSubstr("Usage: hvkweb [OPTIONS] SUBCOMMAND"));
  for (const char* command : {"demo", "versions", "request", "record", "mock-server"}) {
    SCOPED_TRACE(command);
    // The name must open an indented line and be followed by a capitalised description, so a
    // mention of it elsewhere in the help does not count.
    EXPECT_THAT(run.out, testing::ContainsRegex(std::string("\n  ") + command + " +[A-Z]"));
  }
}

// The commands that the help lists; "help" tells of each of them.
const char* const kCommands[] = {"demo",   "versions",   "request", "record", "mock-server",
                                 "doctor", "completion", "man",     "help"};

// The lines below "Examples:" up to the blank line that ends them.
std::vector<std::string> ExamplesIn(const std::string& help) {
  std::vector<std::string> examples;
  const auto at = help.find("\nExamples:\n");
  if (at == std::string::npos) return examples;
  // 11 is the length of the heading with both its newlines, so reading starts at the first
  // example.
  std::istringstream lines(help.substr(at + 11));
  for (std::string line; std::getline(lines, line) && !line.empty();) examples.push_back(line);
  return examples;
}

TEST(HvkwebUsage, EveryHelpEndsWithExamplesOfItsCommand) {
  for (const char* command : kCommands) {
    SCOPED_TRACE(command);
    const ProcessResult run = RunHvkweb({command, "--help"});
    EXPECT_EQ(run.exitCode, 0);
    const std::vector<std::string> examples = ExamplesIn(run.out);
    // Without this stop, a help with no examples would pass, as the loop below would have nothing
    // to check.
    ASSERT_FALSE(examples.empty()) << run.out;
    // Each is typed as it is shown, and it runs this very command (or sets its server).
    for (const std::string& example : examples) {
      EXPECT_THAT(example, testing::AnyOf(testing::StartsWith("  hvkweb " + std::string(command)),
                                          testing::StartsWith("  export HVKWEB_SERVER="),
                                          testing::StartsWith("  source <(hvkweb " + std::string(command))));
    }
  }
  EXPECT_THAT(ExamplesIn(RunHvkweb({"--help"}).out), testing::Contains("  hvkweb help versions"));
}

// The manual page carries each command's examples, one a line, unfilled.
TEST(HvkwebUsage, TheManualPageCarriesTheExamples) {
  const ProcessResult man = RunHvkweb({"man"});
  ASSERT_EQ(man.exitCode, 0);
  for (const char* command : kCommands) {
    SCOPED_TRACE(command);
    // The text starts at this command's heading and still runs to the end of the page. A missing
    // heading gives npos, and substr then throws, which fails the test.
    const std::string section = man.out.substr(man.out.find("\n.SS \"hvkweb " + std::string(command) + " "));
    for (const std::string& example : ExamplesIn(RunHvkweb({command, "--help"}).out)) {
      // Drops the two-space indent of the help; the page indents with .RS instead.
      const std::string line = example.substr(2);
      // The search starts at 1 because the section itself begins with the heading mark; from 0 it
      // would cut the section to nothing. The last section has no next heading and is taken whole.
      EXPECT_THAT(section.substr(0, section.find("\n.SS ", 1)), HasSubstr(".nf\n.RS\n")) << line;
      EXPECT_THAT(section.substr(0, section.find("\n.SS ", 1)), HasSubstr("\n" + line + "\n"));
    }
  }
}

TEST(HvkwebUsage, HelpCommandTellsWhatDashDashHelpTells) {
  for (const char* command : kCommands) {
    SCOPED_TRACE(command);
    const ProcessResult help = RunHvkweb({"help", command});
    EXPECT_EQ(help.exitCode, 0) << help.err;
    EXPECT_EQ(help.out, RunHvkweb({command, "--help"}).out);
  }
  const ProcessResult alone = RunHvkweb({"help"});
  EXPECT_EQ(alone.exitCode, 0);
  EXPECT_EQ(alone.out, RunHvkweb({"--help"}).out);
}

TEST(HvkwebUsage, HelpOfACommandThatIsNotOneIsAUsageError) {
  const ProcessResult run = RunHvkweb({"help", "verions"});
  EXPECT_EQ(run.exitCode, 2);
  // "verions" is not a substring of "versions", so this check and the next one each need their own
  // word in the message.
  EXPECT_THAT(run.err, HasSubstr("verions"));
  EXPECT_THAT(run.err, HasSubstr("versions"));
  EXPECT_EQ(run.out, "");
}

TEST(HvkwebUsage, DashCapitalVIsTheVersion) {
  const ProcessResult shortForm = RunHvkweb({"-V"});
  EXPECT_EQ(shortForm.exitCode, 0);
  // MatchesRegex must match the whole output, so nothing may be printed besides this one line.
  EXPECT_THAT(shortForm.out, testing::MatchesRegex("hvkweb [0-9]+\\.[0-9]+\\.[0-9]+\n"));
  EXPECT_EQ(shortForm.out, RunHvkweb({"--version"}).out);
}

TEST(HvkwebUsage, UnknownNamesSuggestTheNearest) {
  struct Case {
    std::vector<std::string> args;
    // The message between "error: " and the closing hint, compared exactly.
    std::string what;
  };
  const Case cases[] = {
      {{"verions", "p1"}, "unknown command 'verions'; did you mean 'versions'?"},
      {{"vresions", "p1"}, "unknown command 'vresions'; did you mean 'versions'?"},
      {{"recrod", "--out", "x", "p1"}, "unknown command 'recrod'; did you mean 'record'?"},
      {{"dmeo"}, "unknown command 'dmeo'; did you mean 'demo'?"},
      {{"mock-sever"}, "unknown command 'mock-sever'; did you mean 'mock-server'?"},
      {{"frobnicate"}, "unknown command 'frobnicate'"},
      {{"--verison"}, "hvkweb has no option '--verison'; did you mean '--version'?"},
      {{"versions", "--formt", "json", "p1"}, "versions has no option '--formt'; did you mean '--format'?"},
      {{"versions", "--format=json", "--id-from=ids.txt"},
       "versions has no option '--id-from'; did you mean '--ids-from'?"},
      {{"request", "--fial", "/x", "{}"}, "request has no option '--fial'; did you mean '--fail'?"},
      {{"record", "--otu", "x", "p1"}, "record has no option '--otu'; did you mean '--out'?"},
      {{"mock-server", "--prot", "0"}, "mock-server has no option '--prot'; did you mean '--port'?"},
      {{"versions", "--bogus", "p1"}, "versions has no option '--bogus'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProcessResult run = RunHvkweb(c.args);
    EXPECT_EQ(run.exitCode, 2);
    // An error in a command's arguments names the command; a usage error carries no code.
    const std::string& typed = c.args.front();
    // "versions has no option '--formt'" starts with the typed word, so the prefix becomes "hvkweb
    // versions". For "--verison" the message starts with "hvkweb has no option", so the prefix
    // stays "hvkweb".
    const bool inCommand = c.what.starts_with(typed + " has no option");
    EXPECT_EQ(run.err,
              "hvkweb" + (inCommand ? " " + typed : std::string()) + ": error: " + c.what +
                  "\nRun 'hvkweb --help' or 'hvkweb COMMAND --help' for more information.\n");
    EXPECT_EQ(run.out, "");
  }
}

TEST(NearestName, TakesTheClosestNameWithinTwoEdits) {
  const std::vector<std::string> names = {"versions", "version", "record", "request", "demo"};
  struct Case {
    const char* typed;
    const char* nearest;
  };
  // "versiosn" is one swap from "versions" and one deletion from "version"; the name listed first
  // is expected. "versio" is one edit from "version" and two from "versions", so the closer one
  // wins. "de" is only two edits from "demo", yet it is turned down for its length, while "dem" is
  // accepted.
  const Case cases[] = {
      {"versions", "versions"},
      {"versiosn", "versions"},
      {"versio", "version"},
      {"reqest", "request"},
      {"recor", "record"},
      {"dem", "demo"},
      {"deom", "demo"},
      {"recurd", "record"},
      // Too far, or too short for a guess to mean anything.
      {"vrsns", ""},
      {"x", ""},
      {"de", ""},
      {"", ""},
      {"requisition", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    EXPECT_EQ(hvkweb::NearestName(c.typed, names), c.nearest);
  }
}

TEST(NearestName, EditDistanceCountsEachEditOnce) {
  struct Case {
    const char* a;
    const char* b;
    std::size_t distance;
  };
  // A swap of neighbours is one edit: "abcd" to "abdc" is 1, where replacing letters alone would
  // make 2. "kitten" to "sitting" takes two replacements and one insertion, 3.
  const Case cases[] = {
      {"", "", 0},      {"", "abc", 3},      {"abc", "abc", 0},   {"abc", "abd", 1},        {"abc", "ab", 1},
      {"ab", "abc", 1}, {"abcd", "abdc", 1}, {"abcd", "badc", 2}, {"kitten", "sitting", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    EXPECT_EQ(hvkweb::EditDistance(c.a, c.b), c.distance);
    // The distance must not depend on which word was typed and which is the known name.
    EXPECT_EQ(hvkweb::EditDistance(c.b, c.a), c.distance);
  }
}

}  // namespace
