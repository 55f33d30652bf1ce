/*
 * Sends one empty question to the server and tells from the exchanges it caused how far the road
 * holds. Walk reads them from the observer, derives steps from them and hands these to Road, which
 * prints each line and keeps the verdict for the exit code. A failed connection, TLS or HTTP
 * version step ends the walk at once, while a failed token step still lets the question's own
 * steps be told.
 */
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "Commands.h"
#include "DoctorBodyLimit.h"
#include "DoctorObserver.h"
#include "DoctorQuestion.h"
#include "DoctorResolve.h"
#include "DoctorRoad.h"
#include "Errors.h"
#include "QORHvkWireFormat.h"
#include "ServerUrl.h"
#include "Session.h"

namespace hvkweb {

namespace {

struct DoctorOptions {
  ConnectionOptions connection;
};

// The steps in the order they are walked, with what each looks at, for --help.
constexpr std::pair<const char*, const char*> kSteps[] = {
    {"name resolution", "the addresses of the server's host name"},
    {"connection", "direct or through which proxy, and the address reached"},
    {"TLS", "the protocol, and the certificate's subject, issuer and expiry"},
    {"HTTP version", "the version the server answered in"},
    {"CSRF token", "the token request's status, its token and session cookie"},
    {"token header", "whether the token header of an empty question arrives"},
    {"security context", "whether the server accepts the security context"},
    {"compression", "whether an answer came compressed"},
    {"body limit", "the largest body that passes, with at most six questions of 64 KiB to 32 MiB"},
};

std::string StepsHelp() {
  std::string help = "Steps, one line each (ok, warn, FAIL or skip; a failed step names its fix):\n";
  for (const auto& [name, what] : kSteps) help += "  " + std::string(name) + ": " + what + "\n";
  return help + "Exits with 0 when no step failed, else 1.";
}

// Prints steps as they are found, and the later ones as skipped once one fails.
class Road {
 public:
  // False once a step failed.
  bool Print(const DoctorStep& step) {
    // Flushed line by line, so that what is known already shows while a later step still waits.
    std::cout << StepLine(step) << std::flush;
    // One failure sticks: a later step that passes cannot turn the exit code back to success.
    m_passed = m_passed && Passes(step);
    m_printed = step.name;
    return Passes(step);
  }
  // Finds the last printed step in kSteps and prints those after it as skipped: when connection
  // failed, the seven from TLS to body limit. The match is by text, so a step must be named as in
  // kSteps, or nothing is listed as skipped.
  int SkipTheRest() {
    bool after = false;
    for (const auto& [name, what] : kSteps) {
      if (after) std::cout << StepLine({Verdict::kSkip, name, "not tried: an earlier step failed", ""});
      after = after || m_printed == name;
    }
    std::cout << std::flush;
    return Exit();
  }
  int Exit() const { return m_passed ? kExitOk : kExitFailed; }

 private:
  bool m_passed = true;
  std::string m_printed;
};

// The result points into `seen` and is valid only while that vector lives unchanged; it is null
// when no exchange used the method.
const SeenExchange* LastOf(const std::vector<SeenExchange>& seen, const std::string& method) {
  for (auto it = seen.rbegin(); it != seen.rend(); ++it) {
    if (it->method == method) return &*it;
  }
  return nullptr;
}

// A proxy resolves the server's name itself, so a name that does not resolve here is no fault then.
DoctorStep ServedByProxy(DoctorStep resolved, const SeenExchange* first) {
  // Only a failed lookup is softened, and only when the exchange went through a proxy and did not
  // itself fail to resolve a name.
  if (Passes(resolved) || first == nullptr || first->transfer.proxy.empty() ||
      first->transfer.failure == QORHttpFailure::kResolve)
    return resolved;
  resolved.verdict = Verdict::kWarn;
  resolved.found += "; the proxy " + first->transfer.proxy + " resolves it";
  resolved.fix = "none needed while the proxy serves";
  return resolved;
}

int Walk(const ServerUrl& url, const ConnectionOptions& options, const DoctorObserver& observer) {
  Road road;
  DoctorStep resolved = ResolveStep(url.host);
  // The empty question goes as a population goes: the token first, then the POST.
  (void)SendQuestion(QuestionBody(0));
  const std::vector<SeenExchange> seen = observer.Seen();
  // ConnectionStep must not pass for the null of an empty list, as the steps after it dereference
  // `first`.
  const SeenExchange* first = seen.empty() ? nullptr : &seen.front();
  (void)road.Print(ServedByProxy(resolved, first));
  if (!road.Print(ConnectionStep(first))) return road.SkipTheRest();
  if (!road.Print(TlsStep(url, *first)) || !road.Print(HttpVersionStep(*first, options.httpVersion)))
    return road.SkipTheRest();
  const bool csrfPassed = road.Print(CsrfStep(LastOf(seen, "GET")));
  bool accepted = true;
  // Print stands first in the &&, so that a step after a failed one is still printed.
  for (const DoctorStep& step : QuestionSteps(LastOf(seen, "POST"), csrfPassed))
    accepted = road.Print(step) && accepted;
  (void)road.Print(CompressionStep(seen));
  // Compression is printed by now, so only body limit is left to skip. A failed CSRF step alone
  // does not stop the walk here, but Exit still returns kExitFailed for it.
  if (!accepted) return road.SkipTheRest();
  (void)road.Print(BodyLimitStep(observer));
  return road.Exit();
}

}  // namespace

Command AddDoctorCommand(CLI::App& app) {
  auto options = std::make_shared<DoctorOptions>();
  CLI::App* command = app.add_subcommand(
      "doctor", "Walk the road to the server once, step by step, and tell what works and how to mend what fails");
  AddConnectionOptions(*command, options->connection);
  command->footer(StepsHelp());
  return {command, [options] {
            if (ReplaySelected())
              return ReportUsageError(std::string("doctor needs a live server: unset ") +
                                      qorwire::kReplayInputVariable + " or " + qorwire::kReplayCreateVariable);
            DoctorObserver observer(options->connection.verbosity.verbose);
            Session session;
            if (const int opened = session.Open(options->connection); opened != kExitOk) return opened;
            ServerUrl url;
            std::string error;
            if (!ParseServerUrl(options->connection.server, url, error)) return ReportUsageError("--server: " + error);
            return Walk(url, options->connection, observer);
          }};
}

}  // namespace hvkweb
