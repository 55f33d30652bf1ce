// How hvkweb tells a failed exchange, on hand-made exchanges: the server's words in a
// body, the story of a request and its token request, the advice below the error line,
// the plain-http warning and the header fields the client would refuse.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>

#include "Errors.h"
#include "FailureHints.h"
#include "HeaderLineCheck.h"
#include "KnownSecrets.h"
#include "PlainHttpWarning.h"
#include "QORHvkWireFormat.h"
#include "ServerWords.h"

using hvkweb::ServerWords;
using testing::HasSubstr;

namespace {

using Kind = ServerWords::Kind;

// Each row is a body and its content type, against the kind and the text WordsOf must find. Rows
// with an empty content type leave the body alone to decide, so the braces of JSON or the first
// tag of a page must be enough.
TEST(ServerWords, TheMessageOfABody) {
  struct Case {
    const char* name;
    std::string body;
    std::string contentType;
    Kind kind;
    std::string text;
  };
  // Used twice, as a bare text line and as a JSON message, so both ways pass the same cut: 300
  // letters in, 200 letters and three dots out.
  const std::string longLine(300, 'x');
  // 199 ASCII letters, then two-byte letters: the cut falls between characters.
  const std::string wide = std::string(199, 'a') + "\xc3\xa9\xc3\xa9";
  // The rows fix an order of trust. A "message" wins over "error" wherever it stands in the
  // object, and a blank or non-string one gives way to the next field. Valid JSON without words
  // yields nothing, while JSON that does not parse is read as plain text. The row with the
  // two-byte letters keeps 199 + 2 = 201 bytes before the dots, so the limit of 200 must not be
  // taken as a strict byte count.
  const Case cases[] = {
      {"message", R"({"success":false,"message":"invalid CSRF token"})", "application/json", Kind::kMessage,
       "invalid CSRF token"},
      {"error string", R"({"error":"bad ids"})", "", Kind::kMessage, "bad ids"},
      {"error object", R"({"error":{"code":7,"message":"no such object"}})", "application/json", Kind::kMessage,
       "no such object"},
      {"detail", R"({"detail":"Not authenticated"})", "application/problem+json", Kind::kMessage, "Not authenticated"},
      {"message before error", R"({"error":"second","message":"first"})", "", Kind::kMessage, "first"},
      {"a blank message gives way", R"({"message":"  ","detail":"the detail"})", "", Kind::kMessage, "the detail"},
      {"a number is no message", R"({"message":42,"error":"the error"})", "", Kind::kMessage, "the error"},
      {"JSON without words", R"({"success":false})", "application/json", Kind::kNone, ""},
      {"a JSON array", R"(["a"])", "application/json", Kind::kNone, ""},
      {"JSON cut short reads as text", "{\"message\":\"cut", "application/json", Kind::kMessage, "{\"message\":\"cut"},
      {"text, first line", "\n\n  Service down  \r\nsecond line", "text/plain", Kind::kMessage, "Service down"},
      {"a long line cut", longLine, "text/plain", Kind::kMessage, std::string(200, 'x') + "..."},
      {"cut between characters", wide, "text/plain", Kind::kMessage, std::string(199, 'a') + "\xc3\xa9..."},
      {"a long message cut", R"({"message":")" + longLine + "\"}", "", Kind::kMessage, std::string(200, 'x') + "..."},
      {"HTML by its type", "Sign in here", "text/html; charset=utf-8", Kind::kHtmlPage, ""},
      {"HTML by its start", "  <!DOCTYPE html><html><head><TITLE> Sign in </TITLE></head>", "", Kind::kHtmlPage,
       "Sign in"},
      {"HTML without a doctype", "<html><body>Service unavailable</body></html>", "application/octet-stream",
       Kind::kHtmlPage, ""},
      {"empty", "", "text/plain", Kind::kNone, ""},
      {"blanks only", " \r\n\t", "", Kind::kNone, ""},
  };
  // The checks are EXPECT, not ASSERT, so a failing row does not hide those after it; the trace
  // names the row, since all of them fail on the same source line.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ServerWords words = hvkweb::WordsOf(c.body, c.contentType);
    EXPECT_EQ(words.kind, c.kind);
    EXPECT_EQ(words.text, c.text);
  }
}

// The suffix brings its own punctuation and is empty for a default ServerWords, so it can be
// appended to a status without asking first whether there were any words.
TEST(ServerWords, SuffixOfAStatus) {
  EXPECT_EQ(hvkweb::WordsSuffix({Kind::kMessage, "boom"}), ": \"boom\"");
  EXPECT_EQ(hvkweb::WordsSuffix({Kind::kHtmlPage, ""}), ", an HTML page");
  EXPECT_EQ(hvkweb::WordsSuffix({Kind::kHtmlPage, "Sign in"}), ", an HTML page titled \"Sign in\"");
  EXPECT_EQ(hvkweb::WordsSuffix({}), "");
}

// Exchanges as the HTTP client reports them, made by hand.
QORHttpExchange Answered(std::string method, std::string path, long status, std::string statusText,
                         std::string_view body = {}) {
  QORHttpExchange e;
  e.method = std::move(method);
  // The path may carry a query, as kGraph does. Host, port and the /plm prefix must match kGetUrl
  // and kPostUrl, which spell them out again for the expected texts.
  e.url = "http://plm.example:8080/plm" + path;
  // Completed means that an answer arrived, not that it was a good one: a 403 or a 502 made here
  // is completed too. Only Failed clears the flag.
  e.completed = true;
  e.statusCode = status;
  e.statusText = std::move(statusText);
  e.responseBody = body;
  return e;
}

// Starts from an answer with status 0 and no body, then turns it into a transport failure. The
// kind in `failure` decides which advice the story gives, while `error` is the text quoted in it;
// a test has to set both to agree.
QORHttpExchange Failed(std::string method, std::string path, QORHttpFailure failure, std::string error) {
  QORHttpExchange e = Answered(std::move(method), std::move(path), 0, "");
  e.completed = false;
  e.failure = failure;
  e.error = std::move(error);
  return e;
}

// These strings are built at start-up from top to bottom, and later ones use earlier ones: kGetUrl
// reads kCsrf, and kToken further down reads kCsrf as well. Moving one above what it reads would
// use a string not yet constructed.
const std::string kCsrf = qorwire::kCsrfPath;
// The query is there on purpose for the expectations: kPostUrl has none, so each story that names
// the POST also checks that the query is left out of the message.
const std::string kGraph = std::string(qorwire::kVersionGraphPath) + "?withCopyFrom=1";
const std::string kGetUrl = "GET http://plm.example:8080/plm" + kCsrf;
const std::string kPostUrl = "POST http://plm.example:8080/plm" + std::string(qorwire::kVersionGraphPath);
// The value in this answer is what the secrets tests expect to be learned and redacted, so a
// change here has to be made in their texts as well.
constexpr const char* kTokenAnswer = R"({"success":true,"csrf":{"name":"ZEL_CSRF_TOKEN","value":"tok-123456"}})";
constexpr const char* kUnderscoreHint =
    "a proxy in front of the server may drop headers whose names hold '_' (such as ZEL_CSRF_TOKEN); "
    "docs/deployment.md says how to let them through";

// Secrets are applied in NoteOf, one exchange at a time; TellFailure sees the notes and the limits
// but no secrets, so whatever was not scrubbed by then would reach the story. With the default
// limits, 1 GiB and 1 MiB, the token answer is held by its own, lower limit.
hvkweb::FailureStory Tell(const std::vector<QORHttpExchange>& exchanges, const hvkweb::KnownSecrets& secrets = {},
                          hvkweb::AnswerLimits limits = {1u << 30, 1u << 20}) {
  std::vector<hvkweb::ExchangeNote> notes;
  for (const QORHttpExchange& e : exchanges) notes.push_back(hvkweb::NoteOf(e, secrets));
  return hvkweb::TellFailure(notes, limits);
}

// The exchanges stand in the order they were made, the token request first where there is one.
// `why` and `hints` are compared whole, so an empty `hints` asserts that no advice is given.
struct StoryCase {
  const char* name;
  std::vector<QORHttpExchange> exchanges;
  std::string why;
  std::vector<std::string> hints;
};

// Tells each story without secrets and with the default limits; a case that needs others calls
// Tell itself. Failures are reported from this function, so the trace is what leads back to the
// row.
void ExpectStories(const std::vector<StoryCase>& cases) {
  for (const StoryCase& c : cases) {
    SCOPED_TRACE(c.name);
    const hvkweb::FailureStory story = Tell(c.exchanges);
    EXPECT_EQ(story.why, c.why);
    EXPECT_EQ(story.hints, c.hints);
  }
}

// The token request that went well. Put before a refused request it must leave no mark on the
// story, which then speaks of the last exchange alone.
const QORHttpExchange kToken = Answered("GET", kCsrf, 200, "OK", kTokenAnswer);

// The last exchange is the one told. The hint about underscores hangs on the words of the 403, not
// on the status: "invalid CSRF token" and "invalid security context" bring it, "no session" does
// not. A 200 is reported as an answer that could not be used, with the login page guess only where
// HTML came instead of JSON; a 204 is told by its status.
TEST(FailureStory, RefusalsInTheServersWords) {
  QORHttpExchange tooLarge = Answered("POST", kGraph, 413, "Payload Too Large", "<html><title>413</title></html>");
  // The size in the message is that of the request body, 1500 bytes here, and it comes before the
  // words of the answer.
  tooLarge.requestBody = std::string(1500, 'x');
  QORHttpExchange html = Answered("POST", kGraph, 200, "OK", "<html><head><title>Sign in</title></head></html>");
  html.contentType = "text/html";
  ExpectStories({
      {"403, the token",
       {kToken, Answered("POST", kGraph, 403, "Forbidden", R"({"message":"invalid CSRF token"})")},
       "the server answered 403 Forbidden to " + kPostUrl + ": \"invalid CSRF token\"",
       {kUnderscoreHint}},
      {"403, the context",
       {kToken, Answered("POST", kGraph, 403, "Forbidden", R"({"message":"invalid security context"})")},
       "the server answered 403 Forbidden to " + kPostUrl + ": \"invalid security context\"",
       {kUnderscoreHint}},
      {"403, something else",
       {kToken, Answered("POST", kGraph, 403, "Forbidden", R"({"message":"no session"})")},
       "the server answered 403 Forbidden to " + kPostUrl + ": \"no session\"",
       {}},
      {"500 without words",
       {kToken, Answered("POST", kGraph, 500, "Internal Server Error", R"({"success":false})")},
       "the server answered 500 Internal Server Error to " + kPostUrl,
       {}},
      {"502, an HTML page",
       {kToken, Answered("POST", kGraph, 502, "Bad Gateway", "<html><title>502 Bad Gateway</title>")},
       "the server answered 502 Bad Gateway to " + kPostUrl + ", an HTML page titled \"502 Bad Gateway\"",
       {}},
      {"413 names the body's size",
       {kToken, tooLarge},
       "the server answered 413 Payload Too Large to " + kPostUrl +
           ", refusing a body of 1500 bytes, an HTML page titled \"413\"",
       {}},
      {"200 with an HTML page",
       {kToken, html},
       "the answer to " + kPostUrl +
           " (200 OK) could not be used: the server answered an HTML page titled \"Sign in\" where JSON was "
           "expected (a login page?)",
       {}},
      {"200 with JSON the module could not use",
       {kToken, Answered("POST", kGraph, 200, "OK", R"({"graphs":7})")},
       "the answer to " + kPostUrl + " (200 OK) could not be used",
       {}},
      {"204",
       {kToken, Answered("POST", kGraph, 204, "No Content")},
       "the server answered 204 No Content to " + kPostUrl,
       {}},
  });
}

// A token request that failed may explain the refusal after it, so it opens the sentence and the
// refusal follows. That covers an error status and also a 200 whose body holds no token. If the
// token request is the only exchange, the outcome depends on it: a transport failure is told as
// such, but a good token with nothing after it means the client itself turned the next request
// down. No exchange gives an empty story.
TEST(FailureStory, AFailedTokenRequestIsToldFirst) {
  const QORHttpExchange refused = Answered("POST", kGraph, 403, "Forbidden", R"({"message":"invalid CSRF token"})");
  // The tail shared by the rows: the refusal reads the same whether or not a failed token request
  // is told in front of it, and it keeps its hint in both cases.
  const std::string post = "the server answered 403 Forbidden to " + kPostUrl + ": \"invalid CSRF token\"";
  ExpectStories({
      {"the token request answered 502",
       {Answered("GET", kCsrf, 502, "Bad Gateway", "upstream down\n"), refused},
       "the token request " + kGetUrl +
           " was answered 502 Bad Gateway: \"upstream down\"; the request went on "
           "without one: " +
           post,
       {kUnderscoreHint}},
      {"the token request answered 504 with no body",
       {Answered("GET", kCsrf, 504, "Gateway Timeout"), refused},
       "the token request " + kGetUrl + " was answered 504 Gateway Timeout; the request went on without one: " + post,
       {kUnderscoreHint}},
      {"no token in the answer",
       {Answered("GET", kCsrf, 200, "OK", R"({"success":true})"), refused},
       "the token request " + kGetUrl + " (200 OK) gave no token; the request went on without one: " + post,
       {kUnderscoreHint}},
      {"a token, then a refusal", {kToken, refused}, post, {kUnderscoreHint}},
      {"a request without a token request", {refused}, post, {kUnderscoreHint}},
      {"the token request failed, nothing after it",
       {Failed("GET", kCsrf, QORHttpFailure::kConnect, "Failed to connect")},
       "no complete answer to " + kGetUrl + ": Failed to connect",
       {}},
      {"a token, then the client refused the request",
       {kToken},
       "after the token request " + kGetUrl +
           ", the request was refused before it was sent (a header line the client does not take?)",
       {}},
      {"no exchange", {}, "", {}},
  });
}

// The failure kind picks the option named in brackets: each timeout has its own, and the wrong one
// would send the user to a setting that changes nothing. Advice that rests on a guess, such as
// HTTP/2 or a certificate to trust, goes into the hints below the line instead.
TEST(FailureStory, TransportFailuresNameWhatHelps) {
  QORHttpExchange certificate = Failed("GET", kCsrf, QORHttpFailure::kCertificate,
                                       "SSL certificate problem: unable to get local issuer certificate");
  // Subject and issuer both appear in the message, so that a user can see when the certificate was
  // issued by a proxy and not by the server's own authority.
  certificate.tls.subject = "CN=plm.example";
  certificate.tls.issuer = "CN=Inspecting Proxy CA";
  QORHttpExchange proxyDown =
      Failed("GET", kCsrf, QORHttpFailure::kConnect, "Failed to connect to proxy.example port 3128");
  // This flag makes the story name the proxy as the place of failure; without it the same connect
  // error would read as one of the server.
  proxyDown.failedAtProxy = true;
  proxyDown.proxy = "http://proxy.example:3128";
  // A proxy answers the token request and the request alike.
  const auto atProxy = [](QORHttpExchange e) {
    // The exchange is taken by value, so the mark goes on a copy and the caller's object stays as
    // it was.
    e.failedAtProxy = true;
    e.proxy = "http://proxy.example:3128";
    return e;
  };
  QORHttpExchange proxyAuth =
      atProxy(Answered("POST", kGraph, 407, "Proxy Authentication Required", "<html>login</html>"));
  // The scheme ends up next to the --proxy advice. The token request gets no scheme because its
  // 407 is not told when the request after it met the same proxy.
  proxyAuth.authenticateSchemes = {"Basic"};
  // Both exchanges failed at the proxy, so the expected story tells the later one only, with no
  // "the request went on without one" in front of it.
  const QORHttpExchange proxyAuthToken = atProxy(Answered("GET", kCsrf, 407, "Proxy Authentication Required"));
  const QORHttpExchange connectRefused = atProxy(Answered("POST", kGraph, 403, "Forbidden", "Access denied by policy"));
  const QORHttpExchange connectRefusedToken =
      atProxy(Answered("GET", kCsrf, 403, "Forbidden", "Access denied by policy"));
  QORHttpExchange tooLarge = Failed("POST", kGraph, QORHttpFailure::kAnswerTooLarge, "the answer passed the limit");
  tooLarge.answerTooLarge = true;
  // Here the length was refused from its announcement and answerTooLarge stays unset; the failure
  // kind alone has to lead to --max-answer.
  QORHttpExchange announced = Failed("POST", kGraph, QORHttpFailure::kAnnouncedTooLarge, "announced too long");
  // A token answer that is too large needs a different text, because raising --max-answer does not
  // help while the token's own limit is the lower one. The check after the table sets both limits
  // to 1024, and then --max-answer is named.
  QORHttpExchange tokenTooLarge = Failed("GET", kCsrf, QORHttpFailure::kAnswerTooLarge, "the answer passed the limit");
  tokenTooLarge.answerTooLarge = true;
  const std::string get = "no complete answer to " + kGetUrl;
  ExpectStories({
      {"connect timeout",
       {Failed("GET", kCsrf, QORHttpFailure::kConnectTimeout, "Connection timed out")},
       get + ": Connection timed out (raise --connect-timeout)",
       {}},
      {"idle",
       {kToken, Failed("POST", kGraph, QORHttpFailure::kIdleTimeout, "Operation too slow")},
       "no complete answer to " + kPostUrl +
           ": Operation too slow (no byte moved for the --timeout seconds; raise --timeout)",
       {}},
      {"total",
       {kToken, Failed("POST", kGraph, QORHttpFailure::kTotalTimeout, "Operation timed out")},
       "no complete answer to " + kPostUrl + ": Operation timed out (the exchange passed --max-time; raise --max-time)",
       {}},
      {"empty reply",
       {Failed("GET", kCsrf, QORHttpFailure::kEmptyReply, "Empty reply from server")},
       get + ": Empty reply from server",
       {"a server that speaks only HTTP/2 closes an HTTP/1.1 connection without a word: try "
        "--http2-prior-knowledge"}},
      {"certificate",
       {certificate},
       get + ": SSL certificate problem: unable to get local issuer certificate (the certificate of CN=plm.example, "
             "issued by CN=Inspecting Proxy CA)",
       {"if that certificate is the server's own, trust its issuer with --cacert FILE"}},
      {"the proxy is down",
       {proxyDown},
       get + " from the proxy http://proxy.example:3128: Failed to connect to proxy.example port 3128",
       {}},
      {"the proxy wants credentials",
       {proxyAuthToken, proxyAuth},
       "the proxy http://proxy.example:3128 answered 407 Proxy Authentication Required to " + kPostUrl +
           ", an HTML page: it wants credentials (user:password in the --proxy URL, Basic)",
       {}},
      {"the proxy refused the tunnel",
       {connectRefusedToken, connectRefused},
       "the proxy http://proxy.example:3128 answered 403 Forbidden to " + kPostUrl + ": \"Access denied by policy\"",
       {}},
      {"the proxy refused, then the client",
       {connectRefusedToken},
       "the proxy http://proxy.example:3128 answered 403 Forbidden to " + kGetUrl +
           ": \"Access denied by policy\"; then the request was refused before it was sent (a header line the client "
           "does not take?)",
       {}},
      {"the answer limit",
       {kToken, tooLarge},
       "no complete answer to " + kPostUrl + ": the answer passed the limit (--max-answer)",
       {}},
      {"an announced length over the limit",
       {kToken, announced},
       "no complete answer to " + kPostUrl + ": announced too long (--max-answer)",
       {}},
      {"the token answer's own limit",
       {tokenTooLarge},
       get + ": the answer passed the limit (the token answer's own limit, which --max-answer does not raise)",
       {}},
  });
  // Where --max-answer is the lower limit, the token answer is held by it.
  EXPECT_EQ(Tell({tokenTooLarge}, {}, {1024, 1024}).why, get + ": the answer passed the limit (--max-answer)");
}

// Redirects and 401 are told as a missing login and point to --cookie-file. The target of a
// redirect is shown with its query, unlike the address of the request, and the phrase is dropped
// when there is no location.
TEST(FailureStory, LoginWallsNameWhatTheServerWants) {
  QORHttpExchange redirect = Answered("POST", kGraph, 302, "Found");
  redirect.location = "https://sso.example/login?next=%2Fplm";
  QORHttpExchange bareRedirect = Answered("POST", kGraph, 303, "See Other");
  QORHttpExchange unauthorized = Answered("POST", kGraph, 401, "Unauthorized", R"({"message":"login required"})");
  // Schemes are listed in the order given, joined by commas.
  unauthorized.authenticateSchemes = {"Negotiate", "Basic"};
  ExpectStories({
      {"302",
       {kToken, redirect},
       "the server answered 302 Found to " + kPostUrl +
           ", pointing to https://sso.example/login?next=%2Fplm: a login may be needed (--cookie-file FILE with its "
           "cookies)",
       {}},
      {"303 without a location",
       {kToken, bareRedirect},
       "the server answered 303 See Other to " + kPostUrl +
           ": a login may be needed (--cookie-file FILE with its cookies)",
       {}},
      {"401",
       {kToken, unauthorized},
       "the server answered 401 Unauthorized to " + kPostUrl +
           ", asking for Negotiate, Basic authentication: \"login required\" (a login may be needed: --cookie-file "
           "FILE with its cookies)",
       {}},
  });
}

TEST(FailureStory, TheServersWordsNeverCarryASecret) {
  hvkweb::KnownSecrets secrets;
  // The secret must be known before Tell runs, since the notes are scrubbed as they are made.
  secrets.Add("ctx-secret-1");
  const QORHttpExchange echo =
      Answered("POST", kGraph, 403, "Forbidden", R"({"message":"context ctx-secret-1 refused"})");
  EXPECT_EQ(Tell({kToken, echo}, secrets).why,
            "the server answered 403 Forbidden to " + kPostUrl + ": \"context <redacted> refused\"");
  // The token handed out is a secret as soon as its answer was seen.
  hvkweb::KnownSecrets learned;
  // LearnFrom takes the token out of the answer's JSON body; no header of kToken carries it.
  learned.LearnFrom(kToken);
  const QORHttpExchange token = Answered("POST", kGraph, 403, "Forbidden", "token tok-123456 expired");
  EXPECT_EQ(Tell({kToken, token}, learned).why,
            "the server answered 403 Forbidden to " + kPostUrl + ": \"token <redacted> expired\"");
  // A secret at the cut of a long message leaves no part of itself.
  const std::string longWords = std::string(195, 'a') + "ctx-secret-1";
  // Shows that scrubbing comes before cutting. After 195 letters the 12-byte secret becomes
  // "<redacted>", and the cut at 200 leaves its first five characters, "<reda". Cutting first
  // would have left "ctx-s", a piece that no longer matches the secret and so would be printed.
  const QORHttpExchange atTheCut = Answered("POST", kGraph, 500, "Internal Server Error", longWords);
  EXPECT_EQ(Tell({kToken, atTheCut}, secrets).why, "the server answered 500 Internal Server Error to " + kPostUrl +
                                                       ": \"" + std::string(195, 'a') + "<reda...\"");
  // Nor does the address of a redirect.
  QORHttpExchange redirect = Answered("POST", kGraph, 302, "Found");
  redirect.location = "https://sso.example/login?ctx=ctx-secret-1";
  EXPECT_THAT(Tell({kToken, redirect}, secrets).why,
              HasSubstr("pointing to https://sso.example/login?ctx=<redacted>: "));
}

// One exchange offers secrets in several places: the context header, the credentials after the
// scheme name, cookies sent and set, and the token in the body. Cookie attributes such as Path and
// HttpOnly and the request line must not be learned, or ordinary text would be redacted.
TEST(KnownSecrets, LearnedFromHeadersCookiesAndTheTokenAnswer) {
  QORHttpExchange e = Answered("GET", kCsrf, 200, "OK", kTokenAnswer);
  e.sentHeaderLines = {"GET /plm/x HTTP/1.1", "SecurityContext: ctx-abcdef",
                       "Cookie: JSESSIONID=sess-1; lang=en; q=\"quoted-1\"", "Authorization: Basic dXNlcjpwdw=="};
  e.receivedHeaderLines = {"HTTP/1.1 200 OK", "Set-Cookie: SERVERID=srv-42; Path=/; HttpOnly",
                           "Set-Cookie2: other=two-2"};
  hvkweb::KnownSecrets secrets;
  secrets.LearnFrom(e);
  struct Case {
    const char* text;
    bool secret;
  };
  // The quotes around a cookie value are not part of the secret: the bare value must be found too,
  // as a server may echo it either way. The cookie value "en" is too short to count.
  const Case cases[] = {
      {"ctx-abcdef", true},   {"tok-123456", true}, {"sess-1", true},    {"quoted-1", true},
      {"\"quoted-1\"", true}, {"srv-42", true},     {"two-2", true},     {"dXNlcjpwdw==", true},
      {"en", false},          {"Path=/", false},    {"HttpOnly", false}, {"GET /plm/x", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The text is set between other words, so a secret has to be found inside a longer string and
    // not just as a whole one.
    EXPECT_EQ(secrets.AnyIn(std::string("a ") + c.text + " b"), c.secret);
  }
  EXPECT_EQ(secrets.Scrub("x=sess-1&y=tok-123456, en"), "x=<redacted>&y=<redacted>, en");
}

TEST(KnownSecrets, ShortValuesAndNestedSecrets) {
  hvkweb::KnownSecrets secrets;
  // Values this short turn up in ordinary words, and redacting them would spoil the message. The
  // tests show three characters ignored and five ("two-2") kept; they do not pin the length
  // between.
  secrets.Add("abc");
  secrets.Add("  ");
  EXPECT_FALSE(secrets.AnyIn("abc"));
  secrets.Add("secret");
  // Added after the shorter secret it contains, so the result cannot come from the order of
  // adding. Replacing "secret" first would leave "my-<redacted>-2" and show the rest.
  secrets.Add("my-secret-2");
  // The longer one goes whole, not its inner part first.
  EXPECT_EQ(secrets.Scrub("my-secret-2 and secret"), "<redacted> and <redacted>");
  // A secret that begins inside the start and ends past it shows no part of itself.
  EXPECT_EQ(secrets.ScrubbedStart("abcdefmy-secret-2", 8), "abcdef<r");
  EXPECT_EQ(secrets.ScrubbedStart("abc", 8), "abc");
}

TEST(PlainHttpWarning, OnlyForPlainHttpToAnotherHost) {
  struct Case {
    const char* protocol;
    const char* host;
    bool warned;
  };
  const Case cases[] = {
      {"http", "plm.example", true},         {"http", "192.0.2.7", true},
      {"http", "[2001:db8::1]", true},       {"http", "0.0.0.0", true},
      {"http", "localhost.example", true},   {"https", "plm.example", false},
      {"http", "localhost", false},          {"http", "LOCALHOST.", false},
      {"http", "app.localhost", false},      {"http", "127.0.0.1", false},
      {"http", "127.8.9.10", false},         {"http", "[::1]", false},
      {"http", "[::ffff:127.0.0.1]", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    const std::string warning = hvkweb::PlainHttpWarning({c.protocol, c.host, "80", "plm"});
    EXPECT_EQ(!warning.empty(), c.warned);
    // An unwarned row has an empty text, which the line above has checked; going on would compare
    // it with the full warning.
    if (!c.warned) continue;
    EXPECT_EQ(warning, std::string("hvkweb: warning: plain http to ") + c.host +
                           ": the security context, the CSRF token and the session cookie go unencrypted (use "
                           "https://)\n");
  }
}

// An empty result means that the field can be sent. Name and value are checked apart, and a line
// break in the value matters because it would end the header line and start another one.
TEST(HeaderFieldProblem, WhatTheClientWouldRefuse) {
  struct Case {
    std::string name;
    // A std::string and not a char pointer, because one row holds a NUL: built with its length of
    // 3 it keeps all of "a\0b", where a C string would end after "a" and pass as valid.
    std::string value;
    std::string problem;
  };
  const Case cases[] = {
      {"X-Note", "a value: with colon", ""},
      {"x_under.score~1", "", ""},
      {"Bad Name", "x", "the name holds a blank"},
      {"Tab\tName", "x", "the name holds a blank"},
      {"", "x", "the name is empty"},
      {"X(y)", "x", "the name holds a character a header name cannot hold"},
      {"X-Note", std::string("a\0b", 3), "the value holds a line break or NUL"},
      {"X-Note", "a\r\nInjected: 1", "the value holds a line break or NUL"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(hvkweb::HeaderFieldProblem(c.name, c.value), c.problem);
  }
}

// Hints are held between calls until an error is reported, outside any object of this test. A hint
// left over from another test in the same process would therefore show up in the captured text.
TEST(ErrorHints, GoBelowTheNextErrorLineOnce) {
  std::ostringstream captured;
  // Keeps the stream's own buffer for the way back. Nothing until then may return early, so there
  // is no ASSERT in between: std::cerr would be left pointing to the buffer of a destroyed local.
  std::streambuf* const original = std::cerr.rdbuf(captured.rdbuf());
  hvkweb::NoteHint("try --http2-prior-knowledge");
  hvkweb::NoteHint("try --http2-prior-knowledge");
  // The escape byte must come out as the four visible characters \x1b, so that text taken from
  // elsewhere cannot drive the terminal.
  hvkweb::NoteHint("a second \x1b[31mhint");
  // Prints the error line, then the waiting hints, the repeated one once, and hands back the exit
  // code it was given so a caller can return it directly.
  const int first = hvkweb::ReportError(hvkweb::kExitFailed, "it failed", E_FAIL);
  // The first report has used up the hints, so this one prints its error line alone.
  const int second = hvkweb::ReportError(hvkweb::kExitUsage, "again", E_INVALIDARG);
  // Restored before the checks, while `captured` still exists.
  std::cerr.rdbuf(original);
  EXPECT_EQ(first, hvkweb::kExitFailed);
  EXPECT_EQ(second, hvkweb::kExitUsage);
  EXPECT_EQ(captured.str(),
            "hvkweb: error: it failed (0x80004005)\n"
            "hvkweb: hint: try --http2-prior-knowledge\n"
            "hvkweb: hint: a second \\x1b[31mhint\n"
            "hvkweb: error: again (0x80070057)\n");
}

}  // namespace
