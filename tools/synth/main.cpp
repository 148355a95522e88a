// ironwake_synth: writes every sound in the catalogue, as WAV, into a folder.
//
//   ironwake_synth OUTPUT_FOLDER [FILE_NAME...]
//
// The build passes the file names it expects to be written; if they differ from the catalogue,
// the tool says so and fails, so that the build's list and the catalogue cannot drift apart.
#include <algorithm>
#include <filesystem>
#include <iostream>
#include <string_view>
#include <system_error>
#include <vector>

#include "synth/catalogue.h"
#include "synth/wav_writer.h"

namespace {

std::vector<std::string_view> sorted(std::vector<std::string_view> names) {
  std::ranges::sort(names);
  return names;
}

bool matchesCatalogue(const std::vector<std::string_view>& expected) {
  std::vector<std::string_view> made;
  for (const synth::Recipe& recipe : synth::catalogue()) made.push_back(recipe.fileName);
  if (sorted(expected) == sorted(made)) return true;
  std::cerr << "ironwake_synth: the build expects these sounds:";
  for (const std::string_view name : sorted(expected)) std::cerr << ' ' << name;
  std::cerr << "\nbut the catalogue makes these:";
  for (const std::string_view name : sorted(made)) std::cerr << ' ' << name;
  std::cerr << '\n';
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "usage: ironwake_synth OUTPUT_FOLDER [FILE_NAME...]\n";
    return 2;
  }
  const std::filesystem::path folder = argv[1];
  const std::vector<std::string_view> expected(argv + 2, argv + argc);
  if (!expected.empty() && !matchesCatalogue(expected)) return 1;

  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    std::cerr << "ironwake_synth: cannot create " << folder << ": " << error.message() << '\n';
    return 1;
  }
  for (const synth::Recipe& recipe : synth::catalogue()) {
    const std::filesystem::path file = folder / recipe.fileName;
    if (!synth::writeWav(file, recipe.make(), synth::kSampleRate)) {
      std::cerr << "ironwake_synth: cannot write " << file << '\n';
      return 1;
    }
  }
  return 0;
}
