#include <CLI/CLI.hpp>
#include <algorithm>
#include <charconv>
#include <iostream>
#include <memory>
#include <string>

#include "AsciiText.h"
#include "CliChecks.h"
#include "Commands.h"
#include "DirectRequest.h"
#include "Errors.h"
#include "ExchangeLog.h"
#include "HeaderLineCheck.h"
#include "InputText.h"
#include "JsonText.h"
#include "QORHvkWireFormat.h"
#include "QORIHvkWebManager.h"
#include "QOROmxSR.h"
#include "ReplayExplanation.h"
#include "ServerWords.h"
#include "Session.h"
#include "TerminalText.h"

namespace hvkweb {

namespace {

enum class RequestFormat { kText, kJson };

struct RequestOptions {
  ConnectionOptions connection;
  bool csrf = false;
  std::string method = "POST";
  std::vector<std::string> headers;
  RequestFormat format = RequestFormat::kText;
  bool fail = false;
  std::string path;
  // As given: the body, "@FILE" or "-".
  std::string body;
  bool bodyGiven = false;
  // Bound on the body read from a file or stdin.
  std::uint64_t maxInputBytes = 0;
};

struct HeaderLine {
  std::string name;
  std::string value;
};

// "Name: value"; false when there is no colon or no name.
bool SplitHeader(const std::string& line, HeaderLine& header) {
  // The first colon divides the line, so a value may hold colons of its own. "X-Trace:  7" gives
  // the name "X-Trace" and the value "7"; "X-Trace:" gives an empty value, which is accepted.
  const auto colon = line.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  header.name = line.substr(0, colon);
  const auto valueStart = line.find_first_not_of(" \t", colon + 1);
  header.value = valueStart == std::string::npos ? "" : line.substr(valueStart);
  return true;
}

// A name given twice is sent once with its values joined by ", ", as HTTP reads a
// repeated field; the web manager's map holds one value a name.
std::vector<HeaderLine> JoinedHeaders(const std::vector<std::string>& lines) {
  std::vector<HeaderLine> joined;
  for (const std::string& line : lines) {
    HeaderLine header;
    if (!SplitHeader(line, header)) continue;
    const auto same = std::find_if(joined.begin(), joined.end(), [&](const HeaderLine& earlier) {
      return EqualsIgnoringCase(earlier.name, header.name);
    });
    if (same == joined.end())
      joined.push_back(header);
    else
      same->value += ", " + header.value;
  }
  return joined;
}

QOROmxOHMap HeaderMap(const std::vector<std::string>& lines) {
  QOROmxOHMap headers;
  for (const HeaderLine& header : JoinedHeaders(lines))
    (void)headers.InsertItem(QORUnicodeString(header.name), QORUnicodeString(header.value));
  return headers;
}

using Answered = DirectAnswer;

Answered AnswerOf(const QORHvkWebResponse& response) {
  QORUnicodeString code;
  QORUnicodeString status;
  QORUnicodeString body;
  // A response that is not initialized leaves the three texts empty, and PrintResponse takes an
  // empty code as no answer.
  if (response.IsInitialized()) (void)response.GetData(code, status, body);
  return {code.Str(), status.Str(), body.Str()};
}

// The text format keeps the body alone on stdout, so that it can be piped on. False when
// stdout did not take it.
bool PrintResponse(const RequestOptions& options, HRESULT result, const Answered& answer) {
  if (options.format == RequestFormat::kJson) {
    Json json = Json::object();
    json["result"] = HexCode(result);
    json["code"] = answer.code;
    json["status"] = answer.status;
    json["body"] = answer.body;
    std::cout << JsonLine(json) << '\n';
    return static_cast<bool>(std::cout.flush());
  }
  // Without an answer the error line tells why. The status line is the server's text; the
  // body's bytes are what `request` is for.
  if (!answer.code.empty() && !options.connection.verbosity.quiet)
    std::cerr << TerminalText(answer.code + " " + answer.status) << '\n';
  if (!answer.body.empty()) std::cout << answer.body << (answer.body.ends_with('\n') ? "" : "\n");
  return static_cast<bool>(std::cout.flush());
}

int StatusNumber(const std::string& code) {
  int number = 0;
  const auto [end, failed] = std::from_chars(code.data(), code.data() + code.size(), number);
  return failed == std::errc() && end == code.data() + code.size() ? number : 0;
}

bool IsHttpError(const std::string& code) { return StatusNumber(code) >= 400; }

// A 403 whose words speak of the token or of the session that fetching it opens, to a
// request sent without one.
bool AsksForToken(const RequestOptions& options, const Answered& answer) {
  if (options.csrf || StatusNumber(answer.code) != 403) return false;
  const std::string words = AsciiLower(WordsOf(answer.body, "").text);
  for (const char* topic : {"csrf", "token", "session"}) {
    if (words.find(topic) != std::string::npos) return true;
  }
  return false;
}

constexpr const char* kCsrfHint = "the server asks for a CSRF token: send the request again with --csrf";

// Where an empty body came from, for its error line.
std::string EmptyBodySource(const std::string& argument) {
  if (argument.starts_with('@')) return argument.substr(1) + " is empty";
  return argument == "-" ? "stdin gave nothing" : "it is empty";
}

// BODY as given, or read from the file of "@FILE" or from stdin for "-"; refused where the
// method takes none, and empty where it takes one.
int ResolveBody(const RequestOptions& options, std::string& body) {
  const std::string& argument = options.body;
  if (!TakesBody(options.method)) {
    if (!options.bodyGiven) return kExitOk;
    return ReportUsageError("BODY: a " + options.method + " sends no body; give PATH alone");
  }
  const std::string needed = "a " + options.method + " sends a body, such as '{}'";
  if (!options.bodyGiven) return ReportUsageError("BODY is required: " + needed);
  const bool fromFile = argument.starts_with('@');
  std::string error;
  if (!fromFile && argument != "-")
    body = argument;
  else if (!ReadInputText(fromFile ? argument.substr(1) : argument, options.maxInputBytes, body, error))
    return ReportUsageError("BODY: " + error);
  // No body to send is a mistake; told here, its cause is not lost.
  if (body.empty()) return ReportUsageError("BODY: " + EmptyBodySource(argument) + ": " + needed);
  return kExitOk;
}

// Through the module's web manager, which sends POST only. `unsent` tells what stopped it
// before any exchange.
HRESULT SendThroughManager(const RequestOptions& options, const std::string& body, Answered& answer,
                           std::string& unsent) {
  QORHvkWebResource request;
  HRESULT hr = request.Initialize(QORUnicodeString(options.path), QORUnicodeString(body),
                                  HeaderMap(options.headers), options.csrf);
  if (FAILED(hr)) {
    unsent = "cannot make the request record";
    return hr;
  }
  const auto manager = QOROmxSR<QORIHvkWebManager>::Adopt(QORIHvkWebManager::Get());
  if (!manager) {
    unsent = "the object model gives no web manager";
    return E_FAIL;
  }
  QORHvkWebResponse response;
  hr = manager->ExecuteRequest(request, response);
  answer = AnswerOf(response);
  return hr;
}

// Another method, straight through the platform's HTTP client.
HRESULT SendOther(const RequestOptions& options, const std::string& body, Answered& answer) {
  DirectRequest request{options.method, options.connection.server, options.path, options.connection.securityContext,
                        {}, options.csrf, body};
  for (const HeaderLine& header : JoinedHeaders(options.headers))
    request.headerLines.push_back(header.name + ": " + header.value);
  return SendDirect(request, answer) ? S_OK : E_FAIL;
}

int Execute(const RequestOptions& options, const std::string& body, const ExchangeLog& log) {
  Answered answer;
  std::string unsent;
  const HRESULT hr = options.method == "POST" ? SendThroughManager(options, body, answer, unsent)
                                              : SendOther(options, body, answer);
  if (!unsent.empty()) return ReportError(kExitFailed, unsent, hr);
  const bool written = PrintResponse(options, hr, answer);
  log.NoteReplay(SUCCEEDED(hr), options.connection.server);
  if (FAILED(hr)) {
    const std::string why =
        ReplaySelected() ? "by replay: " + ExplainRequestReplay(body) : log.DescribeLast();
    return ReportError(kExitFailed, "the request failed" + (why.empty() ? "" : ": " + why), hr);
  }
  if (!written) return ReportError(kExitFailed, kCannotWriteOutput, E_FAIL);
  const bool asksForToken = AsksForToken(options, answer);
  if (options.fail && IsHttpError(answer.code)) {
    if (asksForToken) NoteHint(kCsrfHint);
    // Live, the log tells it in the server's words; a replayed answer has only its status.
    const std::string why = ReplaySelected() ? std::string() : log.DescribeLast();
    return ReportError(kExitFailed, why.empty() ? "the server answered " + answer.code + " " + answer.status : why,
                       E_FAIL);
  }
  if (asksForToken) std::cerr << HintLine(kCsrfHint);
  return kExitOk;
}

}  // namespace

Command AddRequestCommand(CLI::App& app) {
  auto options = std::make_shared<RequestOptions>();
  CLI::App* command =
      app.add_subcommand("request", "Send one request through the module's web manager and print the answer");
  AddConnectionOptions(*command, options->connection);
  AddReplayOption(*command, options->connection);
  command->add_flag("--csrf", options->csrf, "Fetch the server's CSRF token first and send it along");
  command
      ->add_option("-X,--method", options->method,
                   "The request's method: POST (the default, through the module's web manager, also in a "
                   "replay), or GET, PUT or DELETE (straight through the platform's HTTP client)")
      ->type_name("METHOD")
      ->check(ChoiceCheck({"GET", "POST", "PUT", "DELETE"}));
  command->add_option("-H,--header", options->headers, "An extra header, 'Name: value' (repeatable)")
      ->type_name("'NAME: VALUE'")
      // One line each time, so that the PATH and BODY after it stay theirs.
      ->allow_extra_args(false)
      ->check([](const std::string& line) {
        HeaderLine header;
        if (!SplitHeader(line, header)) return "\"" + line + "\" is not 'Name: value'";
        const std::string problem = HeaderFieldProblem(header.name, header.value);
        return problem.empty() ? problem : "\"" + line + "\": " + problem;
      });
  AddFormatOption<RequestFormat>(*command, options->format,
                                 {{"text", RequestFormat::kText}, {"json", RequestFormat::kJson}});
  command
      ->add_option("PATH", options->path,
                   std::string("Path after the server URL, such as ") + qorwire::kVersionGraphPath)
      ->required();
  command->add_flag("--fail", options->fail,
                    "Exit with 1 when the server answers 400 or above (the body is still printed)");
  CLI::Option* bodyOption = command->add_option(
      "BODY", options->body,
      "The request body, which POST and PUT send and GET and DELETE do not; @FILE reads it from FILE, '-' from stdin");
  AddMaxInputOption(*command, options->maxInputBytes);
  return {command, [options, bodyOption] {
            options->bodyGiven = bodyOption->count() > 0;
            std::string body;
            if (const int resolved = ResolveBody(*options, body); resolved != kExitOk) return resolved;
            // The simulator file holds what the web manager sent, which is a POST.
            if (options->method != "POST" && ReplaySelected())
              return ReportUsageError("-X " + options->method + ": a replay answers POST requests only");
            ExchangeLog log(options->connection.verbosity);
            Session session;
            if (const int opened = session.Open(options->connection); opened != kExitOk) return opened;
            return Execute(*options, body, log);
          }};
}

}  // namespace hvkweb
