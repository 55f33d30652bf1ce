// Flags and information levels of QORHttpClient, with the values of WinINet.
#pragma once

constexpr unsigned QOR_HTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA = 0x40000000u;
constexpr unsigned QOR_INTERNET_FLAG_KEEP_CONNECTION = 0x400000u;
constexpr unsigned QOR_HTTP_QUERY_STATUS_CODE = 19;
constexpr unsigned QOR_HTTP_QUERY_STATUS_TEXT = 20;
constexpr unsigned QOR_HTTP_QUERY_RAW_HEADERS_CRLF = 22;
