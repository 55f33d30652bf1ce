// Text that a server sent, made safe to show on a terminal: nothing in it can move the
// cursor, change colours or reorder what follows.
#pragma once

#include <string>
#include <string_view>

namespace hvkweb {

// `text` with every control character written out: C0 and DEL as \xNN, C1 and the
// bidirectional controls (U+061C, U+200E, U+200F, U+202A..U+202E, U+2066..U+2069) as
// \uNNNN, a byte that is not part of valid UTF-8 as \xNN, and the backslash as \\, so that
// what is shown reads back to one text. Everything else passes as it is.
std::string TerminalText(std::string_view text);
// TerminalText(text) appended to `out`.
void AppendTerminalText(std::string& out, std::string_view text);

// The length in bytes of the C1 or bidirectional control that begins `text`, with its code
// point in `point`; 0 when `text` begins with anything else. Such a character can hide or
// reorder the text around it wherever it is shown.
std::size_t HidingControlLength(std::string_view text, char32_t& point);

}  // namespace hvkweb
