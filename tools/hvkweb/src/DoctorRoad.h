// The steps of `hvkweb doctor` that its exchanges tell: the connection, TLS, the HTTP
// version, the CSRF GET, the POST of an empty question (did the token header arrive, was
// the security context accepted) and compression. Each judges what the observer saw.
#pragma once

#include <string>
#include <vector>

#include "DoctorObserver.h"
#include "DoctorStep.h"
#include "QORHttpSettings.h"
#include "ServerUrl.h"
#include "ServerWords.h"

namespace hvkweb {

// The first exchange of the road (null: none was made): how it connected.
DoctorStep ConnectionStep(const SeenExchange* first);
// TLS as the first exchange negotiated it; plain http off loopback is a warning.
DoctorStep TlsStep(const ServerUrl& url, const SeenExchange& first);
// `asked`: the version that the options asked for.
DoctorStep HttpVersionStep(const SeenExchange& first, QORHttpVersion asked);
// The CSRF GET (null: none was made): its status, the token, the session cookie.
DoctorStep CsrfStep(const SeenExchange* get);
// The POST of the empty question (null: none was made): the token header step, then the
// security context step; `csrfPassed` tells whether the CSRF step passed.
std::vector<DoctorStep> QuestionSteps(const SeenExchange* post, bool csrfPassed);
// Whether any of `seen` came compressed.
DoctorStep CompressionStep(const std::vector<SeenExchange>& seen);

// What the server said in the answer `exchange` saw the first bytes of.
ServerWords Words(const SeenExchange& exchange);
// "500 Internal Server Error", followed by the server's words when it said any.
std::string StatusWithWords(const SeenExchange& exchange);

}  // namespace hvkweb
