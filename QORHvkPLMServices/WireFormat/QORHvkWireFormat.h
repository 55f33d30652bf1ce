// The texts that the module, the mock server, the command-line tool, the tests, the
// benchmarks and the fuzz targets must spell alike: the server's resource paths, the
// headers the module adds, the environment variables that switch the module to replay,
// and the simulator file's name and keys. Each is a NUL-terminated char array, so it serves
// where a C string, a std::string_view or the right-hand side of std::string's operator+
// is wanted; the few texts made of several of them are built by the functions at the end.
#pragma once

#include <string>
#include <string_view>

namespace qorwire {

// Resources, below the server application's URI (such as "/plm").
inline constexpr char kCsrfPath[] = "/resources/v1/application/CSRF";
inline constexpr char kVersionGraphPath[] = "/resources/v1/kvrt/versiongraph";
// The query of every version-graph POST.
inline constexpr char kVersionGraphQuery[] = "?withIsLastVersion=1&withCopyFrom=1&withAdjacentVersion=1";
// The protocol version that rides along with the path the version service hands the web
// manager, which puts it in the URL as it is.
inline constexpr char kProtocolSuffix[] = " HTTP/1.1";

// Headers that the module adds to a request: the CSRF token, and the security context of
// the connection.
inline constexpr char kCsrfTokenHeader[] = "ZEL_CSRF_TOKEN";
inline constexpr char kSecurityContextHeader[] = "SecurityContext";

// Replay: when both of the first two variables are set (to anything), the web manager
// answers from the simulator file in the folder that the third names.
inline constexpr char kReplayInputVariable[] = "RBK_ODT_IN";
inline constexpr char kReplayCreateVariable[] = "TST_WEBMANAGER_CREATEFORODT";
inline constexpr char kReplayFolderVariable[] = "RBK_ODT_REC";
inline constexpr const char* kReplayVariables[] = {kReplayInputVariable, kReplayCreateVariable, kReplayFolderVariable};

// The simulator file: stem and extension, in that folder; one "Key=value" line per key.
inline constexpr char kSimulatorFileStem[] = "simulator";
inline constexpr char kSimulatorFileExtension[] = ".txt";
inline constexpr char kInputContentKey[] = "JsonInputContent";
inline constexpr char kOutputCodeKey[] = "JsonOutputCode";
inline constexpr char kOutputStatusKey[] = "JsonOutputStatus";
inline constexpr char kOutputContentKey[] = "JsonOutputContent";
// The keys in the order a file lists them: the request body, then the answer's status
// code, status text and body.
inline constexpr std::string_view kSimulatorKeys[] = {kInputContentKey, kOutputCodeKey, kOutputStatusKey,
                                                      kOutputContentKey};

// The version-graph POST's path and query, as the server receives them.
inline std::string VersionGraphTarget() { return std::string(kVersionGraphPath) + kVersionGraphQuery; }
// The path the version service hands the web manager for that POST.
inline std::string VersionGraphRequestPath() { return VersionGraphTarget() + kProtocolSuffix; }
// The simulator file's name in its folder.
inline std::string SimulatorFileName() { return std::string(kSimulatorFileStem) + kSimulatorFileExtension; }

}  // namespace qorwire
