// Asset bytes through SDL_RWops, as a window (and a phone) reads them.
#include "engine/sdl/rwops_files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets.h"
#include "temp_folder.h"

namespace {

TEST(RwopsFiles, ReadsWholeFilesAndNothingForWhatIsNoFile) {
  const testing_support::TempFolder folder;
  const std::filesystem::path& dir = folder.path();
  std::filesystem::create_directories(dir / "scenes");
  // Larger than one read, with bytes a text reader would change.
  std::string big(100000, 'a');
  big[5] = '\0';
  big[70000] = '\r';
  std::ofstream(dir / "scenes/big.bin", std::ios::binary) << big;
  std::ofstream(dir / "scenes/empty.json");

  const engine::sdl::RwopsFiles files;
  const engine::Assets assets({dir / "missing", dir}, files);
  EXPECT_EQ(assets.read("scenes/big.bin"), big);
  EXPECT_EQ(assets.read("scenes/empty.json"), std::string());
  EXPECT_EQ(assets.read("scenes/none.json"), std::nullopt);
  EXPECT_EQ(files.read(dir / "scenes"), std::nullopt) << "a folder is no file";
  EXPECT_EQ(assets.read("../" + dir.filename().string() + "/scenes/big.bin"), std::nullopt)
      << "no path climbs out of the asset folders";
}

}  // namespace
