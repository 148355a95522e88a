#include "engine/number_text.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <string>

namespace {

// The browser build reads numbers with strtod; it must take and refuse exactly what the desktop
// build's std::from_chars does, and stop at the same character.
TEST(NumberTextTest, TheStrtodReaderAgreesWithFromChars) {
  const char* cases[] = {"0",    "-0",    "1.5",    ".5",    "5.",   "-2.25e3", "1e-3",
                         "1E+2", "7e",    "7e+",    "12px",  "100%", "",        "-",
                         ".",    "+1",    " 1",     "0x1p3", "inf",  "nan",     "-Infinity",
                         "NaN",  "1e999", "1e-999", "3.4.5", "--1"};
  for (const std::string text : cases) {
    double expected = -42, got = -42;
    const auto want = std::from_chars(text.data(), text.data() + text.size(), expected);
    const auto have = engine::readNumberWithStrtod(text.data(), text.data() + text.size(), got);
    EXPECT_EQ(have.ec, want.ec) << '"' << text << '"';
    if (want.ec == std::errc::invalid_argument) continue;
    EXPECT_EQ(have.ptr - text.data(), want.ptr - text.data()) << '"' << text << '"';
    if (want.ec == std::errc()) {
      if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(got)) << '"' << text << '"';
      else
        EXPECT_EQ(got, expected) << '"' << text << '"';
    }
  }
}

}  // namespace
