// The texts that the module, the mock server, the command-line tool, the tests, the
// benchmarks and the fuzz targets must spell alike: the server's resource paths, the
// headers the module adds, the environment variables that switch the module to replay,
// and the simulator file's name and keys. Constants only, made at compile time; every one
// is a NUL-terminated char array, so it serves where a C string, a std::string_view or the
// right-hand side of std::string's operator+ is wanted.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace qorwire {

namespace internal {

template <std::size_t N>
struct Chars {
  char text[N];
};

// The char arrays `parts`, one after another, as one NUL-terminated array.
template <const auto&... parts>
inline constexpr auto kJoined = [] {
  Chars<(sizeof(parts) + ...) - sizeof...(parts) + 1> joined{};
  std::size_t at = 0;
  ((std::copy_n(parts, sizeof(parts) - 1, joined.text + at), at += sizeof(parts) - 1), ...);
  return joined;
}();

}  // namespace internal

// Resources, below the server application's URI (such as "/plm").
inline constexpr char kCsrfPath[] = "/resources/v1/application/CSRF";
inline constexpr char kVersionGraphPath[] = "/resources/v1/kvrt/versiongraph";
// The query of every version-graph POST.
inline constexpr char kVersionGraphQuery[] = "?withIsLastVersion=1&withCopyFrom=1&withAdjacentVersion=1";
// The version-graph POST's path and query, as the server receives them.
inline constexpr const auto& kVersionGraphTarget = internal::kJoined<kVersionGraphPath, kVersionGraphQuery>.text;
// What the version service hands the web manager as the request's path: the protocol
// version rides along, and the web manager puts it in the URL as it is.
inline constexpr char kProtocolSuffix[] = " HTTP/1.1";
inline constexpr const auto& kVersionGraphRequestPath =
    internal::kJoined<kVersionGraphPath, kVersionGraphQuery, kProtocolSuffix>.text;

// Headers that the module adds to a request: the CSRF token, and the security context of
// the connection.
inline constexpr char kCsrfTokenHeader[] = "ZEL_CSRF_TOKEN";
inline constexpr char kSecurityContextHeader[] = "SecurityContext";

// Replay: when both of the first two variables are set (to anything), the web manager
// answers from the simulator file in the folder that the third names.
inline constexpr char kReplayInputVariable[] = "RBK_ODT_IN";
inline constexpr char kReplayCreateVariable[] = "TST_WEBMANAGER_CREATEFORODT";
inline constexpr char kReplayFolderVariable[] = "RBK_ODT_REC";

// The simulator file: kSimulatorFileName in that folder, one "Key=value" line per key.
inline constexpr char kSimulatorFileStem[] = "simulator";
inline constexpr char kSimulatorFileExtension[] = ".txt";
inline constexpr const auto& kSimulatorFileName =
    internal::kJoined<kSimulatorFileStem, kSimulatorFileExtension>.text;
inline constexpr char kInputContentKey[] = "JsonInputContent";
inline constexpr char kOutputCodeKey[] = "JsonOutputCode";
inline constexpr char kOutputStatusKey[] = "JsonOutputStatus";
inline constexpr char kOutputContentKey[] = "JsonOutputContent";
// The keys in the order a file lists them: the request body, then the answer's status
// code, status text and body.
inline constexpr std::string_view kSimulatorKeys[4] = {kInputContentKey, kOutputCodeKey, kOutputStatusKey,
                                                       kOutputContentKey};

}  // namespace qorwire
