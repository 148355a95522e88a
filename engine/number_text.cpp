/*
 * Reads a number from the start of a character range and reports as std::from_chars does, with a
 * pointer past the number and an error code. Where the library offers floating-point from_chars,
 * readNumber calls it; otherwise numberLength measures the accepted text and readWith converts
 * just that part with strtod or strtof.
 */
#include "engine/number_text.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

namespace engine {
namespace {

bool isDigit(char c) {
  return c >= '0' && c <= '9';
}

// Whether [at, last) starts with `word`, in either case.
bool startsWith(const char* at, const char* last, std::string_view word) {
  if (static_cast<std::size_t>(last - at) < word.size()) return false;
  // Setting bit 0x20 turns an ASCII capital into its small letter, so `word` must be given in
  // lower case.
  for (char w : word)
    if ((*at++ | 0x20) != w) return false;
  return true;
}

// The length of the number at the start of [first, last), 0 when there is none. strtod alone
// would also take spaces, '+' and hexadecimal.
std::size_t numberLength(const char* first, const char* last) {
  const char* at = first;
  if (at != last && *at == '-') ++at;
  // The longer word is tried first, or "infinity" would match as "inf" with length 3.
  if (startsWith(at, last, "infinity")) return static_cast<std::size_t>(at + 8 - first);
  if (startsWith(at, last, "inf") || startsWith(at, last, "nan"))
    return static_cast<std::size_t>(at + 3 - first);
  const char* digits = at;
  while (at != last && isDigit(*at)) ++at;
  bool any = at != digits;
  if (at != last && *at == '.') {
    const char* fraction = ++at;
    while (at != last && isDigit(*at)) ++at;
    any = any || at != fraction;
  }
  // Digits on one side of the point are enough: "5." and ".5" pass, "." and "-" do not.
  if (!any) return 0;
  if (at != last && (*at == 'e' || *at == 'E')) {
    const char* exponent = at + 1;
    if (exponent != last && (*exponent == '-' || *exponent == '+')) ++exponent;
    const char* exponentDigits = exponent;
    while (exponent != last && isDigit(*exponent)) ++exponent;
    // An exponent without digits is left unread: "2e+" has length 1, "2e+5" has length 4.
    if (exponent != exponentDigits) at = exponent;
  }
  return static_cast<std::size_t>(at - first);
}

template <class T>
std::from_chars_result readWith(const char* first, const char* last, T& value,
                                T (*convert)(const char*, char**)) {
  const std::size_t length = numberLength(first, last);
  if (length == 0) return {first, std::errc::invalid_argument};
  const std::string text(first, length);  // strtod needs the end marked
  errno = 0;
  const T read = convert(text.c_str(), nullptr);
  // ERANGE may also come with a tiny nonzero result, which is kept; overflow to infinity or
  // underflow to zero fails and leaves `value` untouched.
  if (errno == ERANGE && (std::isinf(read) || read == 0))
    return {first + length, std::errc::result_out_of_range};
  value = read;
  return {first + length, std::errc()};
}

}  // namespace

std::from_chars_result readNumberWithStrtod(const char* first, const char* last, double& value) {
  return readWith<double>(first, last, value, std::strtod);
}

#if defined(__cpp_lib_to_chars)

std::from_chars_result readNumber(const char* first, const char* last, double& value) {
  return std::from_chars(first, last, value);
}

std::from_chars_result readNumber(const char* first, const char* last, float& value) {
  return std::from_chars(first, last, value);
}

#else

std::from_chars_result readNumber(const char* first, const char* last, double& value) {
  return readNumberWithStrtod(first, last, value);
}

std::from_chars_result readNumber(const char* first, const char* last, float& value) {
  return readWith<float>(first, last, value, std::strtof);
}

#endif

}  // namespace engine
