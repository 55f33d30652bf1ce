#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>

#include "CliChecks.h"
#include "Commands.h"
#include "Errors.h"
#include "ExchangeLog.h"
#include "JsonText.h"
#include "QORIHvkWebManager.h"
#include "QOROmxSR.h"
#include "Session.h"

namespace hvkweb {

namespace {

enum class RequestFormat { kText, kJson };

struct RequestOptions {
  ConnectionOptions connection;
  bool csrf = false;
  std::vector<std::string> headers;
  RequestFormat format = RequestFormat::kText;
  std::string path;
  std::string body;
};

struct HeaderLine {
  std::string name;
  std::string value;
};

// "Name: value"; false when there is no colon or no name.
bool SplitHeader(const std::string& line, HeaderLine& header) {
  const auto colon = line.find(':');
  if (colon == std::string::npos || colon == 0) return false;
  header.name = line.substr(0, colon);
  const auto valueStart = line.find_first_not_of(" \t", colon + 1);
  header.value = valueStart == std::string::npos ? "" : line.substr(valueStart);
  return true;
}

QOROmxOHMap HeaderMap(const std::vector<std::string>& lines) {
  QOROmxOHMap headers;
  for (const std::string& line : lines) {
    HeaderLine header;
    if (SplitHeader(line, header))
      (void)headers.InsertItem(QORUnicodeString(header.name), QORUnicodeString(header.value));
  }
  return headers;
}

void PrintResponse(const RequestOptions& options, HRESULT result, const QORHvkWebResponse& response) {
  QORUnicodeString code;
  QORUnicodeString status;
  QORUnicodeString body;
  if (response.IsInitialized()) (void)response.GetData(code, status, body);
  if (options.format == RequestFormat::kJson) {
    std::cout << "{\"result\": " << JsonQuote(HexCode(result)) << ", \"code\": " << JsonQuote(code.View())
              << ", \"status\": " << JsonQuote(status.View()) << ", \"body\": " << JsonQuote(body.View())
              << "}\n";
    return;
  }
  std::cout << (code.IsEmpty() ? std::string("(no answer)") : code.Str() + " " + status.Str()) << '\n';
  if (!body.IsEmpty()) std::cout << body.Str() << (body.View().ends_with('\n') ? "" : "\n");
}

int Execute(const RequestOptions& options, const ExchangeLog& log) {
  QORHvkWebResource request;
  HRESULT hr = request.Initialize(QORUnicodeString(options.path), QORUnicodeString(options.body),
                                  HeaderMap(options.headers), options.csrf);
  if (FAILED(hr)) return ReportError(kExitFailed, "cannot make the request record", hr);
  const auto manager = QOROmxSR<QORIHvkWebManager>::Adopt(QORIHvkWebManager::Get());
  if (!manager) return ReportError(kExitFailed, "the object model gives no web manager", E_FAIL);

  QORHvkWebResponse response;
  hr = manager->ExecuteRequest(request, response);
  log.NoteReplay(SUCCEEDED(hr));
  PrintResponse(options, hr, response);
  if (SUCCEEDED(hr)) return kExitOk;
  const std::string why =
      ReplaySelected() ? "the simulator file in RBK_ODT_REC does not answer it" : log.DescribeLast();
  return ReportError(kExitFailed, "the request failed" + (why.empty() ? "" : ": " + why), hr);
}

}  // namespace

Command AddRequestCommand(CLI::App& app) {
  auto options = std::make_shared<RequestOptions>();
  CLI::App* command =
      app.add_subcommand("request", "Send one request through the module's web manager and print the answer");
  AddConnectionOptions(*command, options->connection);
  command->add_flag("--csrf", options->csrf, "Fetch the server's CSRF token first and send it along");
  command->add_option("--header", options->headers, "An extra header, 'Name: value' (repeatable)")
      ->type_name("'NAME: VALUE'")
      ->check([](const std::string& line) {
        HeaderLine header;
        return SplitHeader(line, header) ? std::string() : "\"" + line + "\" is not 'Name: value'";
      });
  AddFormatOption<RequestFormat>(*command, options->format,
                                 {{"text", RequestFormat::kText}, {"json", RequestFormat::kJson}});
  command->add_option("PATH", options->path, "Path after the server URL, such as /resources/v1/...")
      ->required();
  command->add_option("BODY", options->body, "The request body (sent by POST)")->required();
  return {command, [options] {
            ExchangeLog log(options->connection.verbosity);
            Session session;
            if (const int opened = session.Open(options->connection); opened != kExitOk) return opened;
            return Execute(*options, log);
          }};
}

}  // namespace hvkweb
