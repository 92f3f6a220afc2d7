#pragma once
// Text from the data directory (a saved state's keys and texts, the names of the files kept
// beside it) as it may stand inside one line of the log or of standard error. A line break
// in it would start a line of the file's own choosing, and an escape sequence would steer
// the player's terminal.

#include <string>
#include <string_view>

namespace host {

/// The text with whatever could break or steer a line shown as an escape: `\n`, `\r` and
/// `\t`; any other control character, and a byte that is no part of valid UTF-8, as `\xHH`
/// (`\x1b`); the control characters past ASCII and the Unicode line and paragraph separators
/// as `\uHHHH` (`\u0085`, `\u2028`). A backslash is doubled, so that no text passes for an
/// escape. Any other text is shown as it is.
std::string oneLineText(std::string_view text);

}  // namespace host
