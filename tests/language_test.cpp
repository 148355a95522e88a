/*
 * Runs one check over a table of locale strings, each paired with the language name expected for
 * it. A failing row prints its locale, since several rows share a name.
 */
#include "engine/language.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct LocaleCase {
  const char* locale;
  const char* language;
};

class LanguageFromLocale : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LanguageFromLocale, MapsToTheGamesName) {
  EXPECT_EQ(engine::languageFromLocale(GetParam().locale), GetParam().language)
      << GetParam().locale;
}

// A script tag outranks the region: zh-Hans-HK is simplified although zh_HK is traditional, while
// bare zh stays plain Chinese. Letter case and a suffix such as .UTF-8 or @euro change nothing.
// The language code has to match whole, so eng gives Unknown though en gives English.
INSTANTIATE_TEST_SUITE_P(
    Locales, LanguageFromLocale,
    ::testing::Values(
        LocaleCase{"zh_CN", "ChineseSimplified"}, LocaleCase{"zh-Hans", "ChineseSimplified"},
        LocaleCase{"zh_SG", "ChineseSimplified"}, LocaleCase{"zh-Hans-HK", "ChineseSimplified"},
        LocaleCase{"zh_TW", "ChineseTraditional"}, LocaleCase{"zh_HK", "ChineseTraditional"},
        LocaleCase{"zh-Hant", "ChineseTraditional"}, LocaleCase{"zh_MO", "ChineseTraditional"},
        LocaleCase{"ZH-hant-tw", "ChineseTraditional"}, LocaleCase{"zh", "Chinese"},
        LocaleCase{"zh_CN.UTF-8", "ChineseSimplified"}, LocaleCase{"en", "English"},
        LocaleCase{"en_US.UTF-8", "English"}, LocaleCase{"en-GB", "English"},
        LocaleCase{"fr_FR", "French"}, LocaleCase{"de_DE@euro", "German"},
        LocaleCase{"ja_JP", "Japanese"}, LocaleCase{"ko", "Korean"}, LocaleCase{"es_MX", "Spanish"},
        LocaleCase{"ru", "Russian"}, LocaleCase{"pt_BR", "Portuguese"}, LocaleCase{"it", "Italian"},
        LocaleCase{"nl_NL", "Unknown"}, LocaleCase{"", "Unknown"}, LocaleCase{"C", "Unknown"},
        LocaleCase{"eng", "Unknown"}));

}  // namespace
