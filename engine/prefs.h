#pragma once
// The preferences store: the player's progress and settings, ints and floats by exact string key.
#include <filesystem>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace engine {

/// A durable store of 32-bit ints and floats by string key (keys compared exactly, case included).
/// Every write replaces the file atomically (temporary file, flush to disk, rename), so a crash at
/// any moment leaves either the old or the new contents. Main thread only.
class Preferences {
 public:
  /// A store that lives in memory only (tests, or a player whose save folder cannot be written).
  Preferences() = default;

  /// Opens the store kept at `file`. A damaged or unreadable file is moved aside next to it
  /// (its name gets ".damaged-N") and reported once on `diagnostics`; the store then starts empty.
  /// When the folder cannot be written, the store plays on in memory and says so once.
  /// `diagnostics` must outlive the store, which reports later write failures there.
  static Preferences open(const std::filesystem::path& file, std::ostream& diagnostics);

  /// True when `key` holds a value of either type.
  bool hasKey(std::string_view key) const;
  /// The int under `key`; 0 when absent or stored as a float.
  int getInt(std::string_view key) const;
  /// The float under `key`; 0 when absent or stored as an int.
  float getFloat(std::string_view key) const;
  /// Stores `value` under `key` and makes it durable before returning.
  void setInt(std::string_view key, int value);
  /// Stores `value` under `key` and makes it durable before returning.
  void setFloat(std::string_view key, float value);

  /// False when writes stay in memory (no file, or the file cannot be written).
  bool canSave() const { return file_.has_value() && writable_; }
  /// The file behind the store, if any.
  const std::optional<std::filesystem::path>& file() const { return file_; }

 private:
  using Value = std::variant<int, float>;
  void put(std::string_view key, Value value);
  void save();

  std::map<std::string, Value, std::less<>> values_;
  std::optional<std::filesystem::path> file_;
  bool writable_ = false;
  std::ostream* diagnostics_ = nullptr;
  bool reportedWriteFailure_ = false;
};

/// The per-user file of the store: $IRONWAKE_PREFS, else $XDG_DATA_HOME/ironwake/prefs.json,
/// else ~/.local/share/ironwake/prefs.json, else ironwake-prefs.json in the current folder.
/// A command-line option overrides all of these.
std::filesystem::path defaultPreferencesFile();

}  // namespace engine
