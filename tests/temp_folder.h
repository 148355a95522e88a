#pragma once
// A folder of a test's own for the files it writes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

namespace testing_support {

/// Made fresh for one test and removed with everything in it when the test ends. Its name holds
/// the test's name (to find it while debugging) and a part the system makes unique, so tests
/// that run side by side, in one process or in many, never share a folder.
class TempFolder {
 public:
  TempFolder() {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name =
        test ? std::string(test->test_suite_name()) + "." + test->name() : "outside-a-test";
    for (char& c : name)
      if (c == '/') c = '-';  // parameterised tests are called "Suite/Name/3"
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("ironwake-" + name + "-XXXXXX")).string();
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "cannot make a folder like " << pattern;
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  /// Reads as its path wherever a path is wanted (asset roots, file names).
  operator const std::filesystem::path&() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& relative) const {
    return path_ / relative;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace testing_support
