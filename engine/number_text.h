#pragma once
// Numbers read from text the same way on every toolchain: std::from_chars where the standard
// library has it for floating point, an equivalent reader where it does not (the browser build's).
#include <charconv>

namespace engine {

/// Reads a decimal number at the start of [first, last) as std::from_chars does in its general
/// format: an optional '-', digits with an optional '.', an optional exponent; no spaces, no '+'.
/// `value` is set only when a number was read; `ptr` of the result points past it.
std::from_chars_result readNumber(const char* first, const char* last, double& value);
/// As above, for a float.
std::from_chars_result readNumber(const char* first, const char* last, float& value);

/// The reader readNumber falls back on without a floating-point std::from_chars (the C library's
/// strtod on the number's own characters). Built everywhere, so that tests can hold it to
/// std::from_chars where both exist.
std::from_chars_result readNumberWithStrtod(const char* first, const char* last, double& value);

}  // namespace engine
