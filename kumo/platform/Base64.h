#pragma once

namespace kumo {

/// Decodes base64 text (the standard alphabet). Characters outside the alphabet, such as
/// white space and line breaks, are skipped; '=' ends the text; one to three characters
/// left over at the end without '=' are dropped. Returns the number of decoded bytes in
/// `*out`, a malloc'ed buffer the caller frees (also for an empty text, which gives 0 bytes),
/// or 0 with `*out` null when the text is not base64 (a lone character before '=').
int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out);

}  // namespace kumo
