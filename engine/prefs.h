#pragma once
// The preferences store: the player's progress and settings, ints and floats by exact string key.
#include <filesystem>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace engine {

/// A durable store of 32-bit ints and floats by string key (keys compared exactly, case included).
/// Every write replaces the file atomically (temporary file, flush to disk, rename), so a crash at
/// any moment leaves either the old or the new contents. One store at a time owns a file: it
/// holds an advisory lock on "<file>.lock" for its lifetime. Main thread only.
class Preferences {
 public:
  /// Writes held back so that they reach the file together (see holdWrites). Move-only.
  class WriteGroup {
   public:
    WriteGroup(WriteGroup&& other) noexcept : store_(std::exchange(other.store_, nullptr)) {}
    WriteGroup& operator=(WriteGroup&&) = delete;
    /// A group dropped without commit() writes nothing: its values are still read at once, and
    /// reach the file with the store's next write, if any.
    ~WriteGroup();
    /// Makes every value written since the group began durable in one write, and ends the group.
    void commit();

   private:
    friend class Preferences;
    explicit WriteGroup(Preferences& store) : store_(&store) {}
    Preferences* store_;
  };

  /// A store that lives in memory only (tests, or a player whose save folder cannot be written).
  Preferences() = default;

  /// Opens the store kept at `file`; a symbolic link is followed, and the file it leads to is the
  /// one read and replaced. A regular file that does not decode is moved aside next to it (its
  /// name gets ".damaged-N") and reported once on `diagnostics`; the store then starts empty.
  /// Anything else at that path (a folder, a device, a fifo, a file that cannot be read) is left
  /// untouched, said once, and the store plays in memory. So it does when another store holds
  /// the file's lock, after reading what the file holds; it then never writes the file, its
  /// temporaries or its lock. When the folder cannot be written, the store plays on in memory and
  /// says so once. `diagnostics` must outlive the store, which reports later write failures there.
  static Preferences open(const std::filesystem::path& file, std::ostream& diagnostics);

  /// True when `key` holds a value of either type.
  bool hasKey(std::string_view key) const;
  /// The int under `key`; 0 when absent. A float is truncated toward zero (NaN reads 0, values
  /// beyond the int range read its nearest end).
  int getInt(std::string_view key) const;
  /// The float under `key`; 0 when absent. An int reads as the nearest float.
  float getFloat(std::string_view key) const;
  /// getInt held to [lowest, highest]: for values whose range only the game's writers keep, so
  /// that an edited or damaged save cannot take the game where it was never meant to go.
  int getInt(std::string_view key, int lowest, int highest) const;
  /// getFloat held to [lowest, highest]; NaN reads as `lowest`.
  float getFloat(std::string_view key, float lowest, float highest) const;
  /// Stores `value` under `key` and makes it durable before returning.
  void setInt(std::string_view key, int value);
  /// Stores `value` under `key` and makes it durable before returning.
  void setFloat(std::string_view key, float value);
  /// Until the returned group is committed, writes change what the store reads at once but leave
  /// the file as it was; a game killed or closed inside the group finds the file from before it.
  /// The store must outlive the group and stay where it is while the group is open.
  [[nodiscard]] WriteGroup holdWrites();

  /// False when writes stay in memory (no file, or the file cannot be written).
  bool canSave() const { return file_.has_value() && writable_; }
  /// The file behind the store, if any.
  const std::optional<std::filesystem::path>& file() const { return file_; }

 private:
  // The open descriptor of the lock file; closing it releases the lock.
  class LockFile {
   public:
    LockFile() = default;
    explicit LockFile(int fd) : fd_(fd) {}
    LockFile(LockFile&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    LockFile& operator=(LockFile&& other) noexcept;
    ~LockFile();
    bool held() const { return fd_ >= 0; }

   private:
    int fd_ = -1;
  };
  enum class Lock { held, busy, unavailable };

  using Value = std::variant<int, float>;
  void put(std::string_view key, Value value);
  void save();
  Lock lock(std::string& problem);

  std::map<std::string, Value, std::less<>> values_;
  std::optional<std::filesystem::path> file_;
  bool writable_ = false;
  std::ostream* diagnostics_ = nullptr;
  bool reportedWriteFailure_ = false;
  LockFile lock_;
  int openGroups_ = 0;
  bool heldBack_ = false;  // a write was held back by an open group
};

/// The per-user file of the store: $IRONWAKE_PREFS, else $XDG_DATA_HOME/ironwake/prefs.json,
/// else ~/.local/share/ironwake/prefs.json, else ironwake-prefs.json in the current folder.
/// A command-line option overrides all of these.
std::filesystem::path defaultPreferencesFile();

}  // namespace engine
