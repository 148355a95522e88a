/*
 * Reads a regular file whole, in binary mode so that its bytes arrive unchanged, and returns
 * nothing if it cannot be opened.
 */
#include "engine/file_source.h"

#include <fstream>
#include <sstream>

namespace engine {

std::optional<std::string> PlainFiles::read(const std::filesystem::path& file) const {
  // With `ec`, a failed check gives false and does not throw.
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec)) return std::nullopt;
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream out;
  // An empty file yields an empty string, not nothing.
  out << in.rdbuf();
  return std::move(out).str();
}

const FileSource& plainFiles() {
  static const PlainFiles files;
  return files;
}

}  // namespace engine
