// The preferences store.
//   1. The file format: JSON, versioned, decoded whole or not at all.
//   2. The file system: following links, the lock, capped reads, durable writes, setting
//      damaged files aside.
//   3. The store itself.
#include "engine/prefs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <limits>
#include <new>
#include <nlohmann/json.hpp>
#include <ostream>
#include <system_error>

#include "engine/json_depth.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using StoredValues = std::map<std::string, std::variant<int, float>, std::less<>>;

// ---- 1. The file format -------------------------------------------------------------------
// {"ironwake-prefs": 1, "values": {"coins": {"int": 3}, "volume": {"float": 0.3}}}
// Floats are written as the double they widen to exactly, which reads back to the same bits.
// JSON has no infinities or NaN, so those are written as "inf", "-inf" and "nan" (any NaN
// reads back as the quiet NaN).

constexpr char kVersionKey[] = "ironwake-prefs";
constexpr char kValuesKey[] = "values";
constexpr int kFormatVersion = 1;
// Far beyond any real store, and small enough that a stray huge file is never read whole.
constexpr std::size_t kMaxFileBytes = std::size_t{4} << 20;

json encodeFloat(float value) {
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  return double{value};
}

std::string encode(const StoredValues& values) {
  json entries = json::object();
  for (const auto& [key, value] : values) {
    entries[key] = std::holds_alternative<int>(value)
                       ? json::object({{"int", std::get<int>(value)}})
                       : json::object({{"float", encodeFloat(std::get<float>(value))}});
  }
  const json document = {{kVersionKey, kFormatVersion}, {kValuesKey, std::move(entries)}};
  // A key that is not valid UTF-8 is saved with U+FFFD in place of the bad bytes rather than
  // costing the player every other value.
  return document.dump(2, ' ', false, json::error_handler_t::replace) + '\n';
}

std::optional<float> decodeFloat(const json& number) {
  if (number == "inf") return std::numeric_limits<float>::infinity();
  if (number == "-inf") return -std::numeric_limits<float>::infinity();
  if (number == "nan") return std::numeric_limits<float>::quiet_NaN();
  if (!number.is_number()) return std::nullopt;
  const double value = number.get<double>();
  if (!(std::abs(value) <= FLT_MAX)) return std::nullopt;
  return static_cast<float>(value);
}

std::optional<int> decodeInt(const json& number) {
  if (number.is_number_unsigned()) {
    const auto value = number.get<std::uint64_t>();
    if (value <= INT_MAX) return static_cast<int>(value);
  } else if (number.is_number_integer()) {
    const auto value = number.get<std::int64_t>();
    if (value >= INT_MIN && value <= INT_MAX) return static_cast<int>(value);
  }
  return std::nullopt;
}

std::optional<std::variant<int, float>> decodeEntry(const json& entry) {
  if (!entry.is_object() || entry.size() != 1) return std::nullopt;
  const auto only = entry.begin();
  if (only.key() == "int") return decodeInt(only.value());
  if (only.key() == "float") return decodeFloat(only.value());
  return std::nullopt;
}

std::string quoted(const std::string& key) {
  constexpr std::size_t kShown = 40;
  const json shown = key.substr(0, kShown);
  return shown.dump(-1, ' ', false, json::error_handler_t::replace) +
         (key.size() > kShown ? "..." : "");
}

// A file is taken whole or not at all: an entry of the wrong type means something other than
// this code wrote the file, so none of it is trusted. Returns what is wrong, or empty.
std::string decode(const std::string& text, StoredValues& values) {
  if (jsonNesting(text) > kMostJsonNesting) return "nested too deep";
  const json document = json::parse(text, nullptr, /*allow_exceptions=*/false);
  if (document.is_discarded()) return "not valid JSON";
  if (!document.is_object()) return "not a JSON object";
  const auto version = document.find(kVersionKey);
  if (version == document.end() || !version->is_number_integer()) {
    return std::string("no \"") + kVersionKey + "\" format number";
  }
  if (*version != kFormatVersion) return "format " + version->dump() + " is not supported";
  const auto entries = document.find(kValuesKey);
  if (entries == document.end() || !entries->is_object()) {
    return std::string("no \"") + kValuesKey + "\" object";
  }
  StoredValues decoded;
  for (const auto& [key, entry] : entries->items()) {
    const auto value = decodeEntry(entry);
    if (!value) return "the value of " + quoted(key) + " is neither an int nor a float";
    decoded.emplace(key, *value);
  }
  values = std::move(decoded);
  return {};
}

// ---- 2. The file system -------------------------------------------------------------------

std::string errorText(int error) {
  return std::generic_category().message(error);
}

fs::path folderOf(const fs::path& file) {
  return file.has_parent_path() ? file.parent_path() : fs::path(".");
}

// mkstemp replaces the six X's, so temporary files are "<file>.tmp-" and six characters.
constexpr char kTemporarySuffix[] = ".tmp-XXXXXX";

// A crash mid-write leaves a temporary file behind; it never holds the only copy of anything.
// Only the holder of the file's lock calls this: another store's temporaries may be in flight.
void removeStrayTemporaries(const fs::path& file) {
  const std::string pattern = file.filename().string() + kTemporarySuffix;
  const std::string prefix = pattern.substr(0, pattern.size() - 6);
  std::error_code error;
  for (fs::directory_iterator it(folderOf(file), error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (name.size() == pattern.size() && name.starts_with(prefix)) {
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
}

// Where `file` leads once every symbolic link on the way is followed (the file need not exist).
// Sets `error` for a loop of links or a link that cannot be read.
fs::path followLinks(fs::path file, std::error_code& error) {
  constexpr int kMostLinks = 40;  // as the kernel allows
  for (int hop = 0; hop < kMostLinks; ++hop) {
    const fs::file_status status = fs::symlink_status(file, error);
    if (status.type() == fs::file_type::not_found) {
      error.clear();
      return file;
    }
    if (error) return {};
    if (status.type() != fs::file_type::symlink) return file;
    const fs::path target = fs::read_symlink(file, error);
    if (error) return {};
    file = target.is_absolute() ? target : folderOf(file) / target;
  }
  error = std::make_error_code(std::errc::too_many_symbolic_link_levels);
  return {};
}

std::string describeType(fs::file_type type) {
  switch (type) {
    case fs::file_type::directory:
      return "is a folder, not a file";
    case fs::file_type::character:
    case fs::file_type::block:
      return "is a device, not a file";
    case fs::file_type::fifo:
      return "is a pipe, not a file";
    case fs::file_type::socket:
      return "is a socket, not a file";
    default:
      return "is not a regular file";
  }
}

// What is at the save path and what became of it.
struct Loaded {
  enum Kind { fine, damaged, untouchable } kind = fine;
  std::string problem;
};

// Reads the regular file open at `fd` into `text`, refusing more than kMaxFileBytes.
std::string readCapped(int fd, std::string& text) {
  char chunk[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return "cannot be read: " + errorText(errno);
    if (got == 0) return {};
    if (text.size() + static_cast<std::size_t>(got) > kMaxFileBytes) return "larger than 4 MiB";
    text.append(chunk, static_cast<std::size_t>(got));
  }
}

// Loads `file` into `values`. Only a regular file that was read and does not decode is damaged;
// whatever cannot be opened or read as a regular file is left alone.
Loaded load(const fs::path& file, StoredValues& values) {
  std::error_code error;
  const fs::file_type type = fs::symlink_status(file, error).type();
  if (type == fs::file_type::not_found) return {};
  if (error) return {Loaded::untouchable, "cannot be examined: " + error.message()};
  if (type != fs::file_type::regular) return {Loaded::untouchable, describeType(type)};
  // Non-blocking and not following links, so that a pipe or a link swapped in meanwhile is seen
  // for what it is instead of hanging the game or leading elsewhere.
  const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return {Loaded::untouchable, "cannot be opened: " + errorText(errno)};
  struct stat info {};
  std::string problem;
  std::string text;
  Loaded result;
  if (::fstat(fd, &info) != 0) {
    result = {Loaded::untouchable, "cannot be examined: " + errorText(errno)};
  } else if (!S_ISREG(info.st_mode)) {
    result = {Loaded::untouchable, describeType(fs::symlink_status(file, error).type())};
  } else if (problem = readCapped(fd, text); problem.starts_with("cannot")) {
    result = {Loaded::untouchable, problem};
  } else if (!problem.empty() || !(problem = decode(text, values)).empty()) {
    result = {Loaded::damaged, problem};
  }
  ::close(fd);
  return result;
}

std::string writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errorText(errno);
    text.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

std::string syncFolder(const fs::path& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return errorText(errno);
  // Some file systems cannot flush a folder (EINVAL); a rename there is as durable as it gets.
  const int error = ::fsync(fd) == 0 ? 0 : errno;
  ::close(fd);
  return error == 0 || error == EINVAL ? std::string() : errorText(error);
}

// Replaces `file` with `text` so that a crash at any moment leaves the old file or the new one:
// a uniquely named temporary file in the same folder, flushed to disk, renamed over the target,
// then the folder flushed so that the rename survives too. Returns what went wrong, or empty.
// The folder must exist.
std::string writeDurably(const fs::path& file, const std::string& text) {
  const fs::path folder = folderOf(file);
  std::error_code error;
  // The rename would replace whatever is there; only ever replace a save.
  const fs::file_type type = fs::symlink_status(file, error).type();
  if (type != fs::file_type::not_found && type != fs::file_type::regular) {
    return "it " + describeType(type).replace(0, 2, "became");
  }
  std::string temporary = file.string() + kTemporarySuffix;
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return errorText(errno);
  std::string failure = writeAll(fd, text);
  if (failure.empty() && ::fsync(fd) != 0) failure = errorText(errno);
  if (::close(fd) != 0 && failure.empty()) failure = errorText(errno);
  if (failure.empty() && ::rename(temporary.c_str(), file.c_str()) != 0) failure = errorText(errno);
  if (!failure.empty()) {
    ::unlink(temporary.c_str());
    return failure;
  }
  return syncFolder(folder);
}

// Moves a damaged file to the first free "<file>.damaged-N" and returns that path;
// returns an empty path and sets `error` when it cannot.
fs::path setAside(const fs::path& file, std::error_code& error) {
  constexpr int kMostCopies = 10000;
  for (int copy = 1; copy <= kMostCopies; ++copy) {
    fs::path aside = file;
    aside += ".damaged-" + std::to_string(copy);
    if (fs::symlink_status(aside, error).type() == fs::file_type::not_found) {
      fs::rename(file, aside, error);
      return error ? fs::path() : aside;
    }
    if (error) return {};
  }
  error = std::make_error_code(std::errc::file_exists);
  return {};
}

int truncated(float value) {
  if (std::isnan(value)) return 0;
  if (value >= 2147483648.0f) return INT_MAX;
  if (value <= -2147483648.0f) return INT_MIN;
  return static_cast<int>(value);
}

}  // namespace

Preferences::LockFile& Preferences::LockFile::operator=(LockFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

Preferences::LockFile::~LockFile() {
  if (fd_ >= 0) ::close(fd_);
}

// Takes the lock on "<file>.lock" unless it is held already. `unavailable` means the folder is
// missing or cannot be written: then the file cannot be written either, and a later write tries
// again. `busy` means another store owns the file.
Preferences::Lock Preferences::lock(std::string& problem) {
  if (lock_.held()) return Lock::held;
  const std::string path = file_->string() + ".lock";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    problem = "its lock " + path + " cannot be made: " + errorText(errno);
    return Lock::unavailable;
  }
  LockFile file(fd);
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    problem = "its lock " + path + " is not a regular file";
    return Lock::busy;
  }
  while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    if (errno == EINTR) continue;
    problem = errno == EWOULDBLOCK ? "another game is using it"
                                   : "it cannot be locked: " + errorText(errno);
    return Lock::busy;
  }
  lock_ = std::move(file);
  return Lock::held;
}

// ---- 3. The store -------------------------------------------------------------------------

Preferences Preferences::open(const std::filesystem::path& file, std::ostream& diagnostics) {
  Preferences store;
  store.diagnostics_ = &diagnostics;
  const auto playInMemory = [&](const std::string& why) {
    store.file_.reset();
    diagnostics << "the preferences file " << file.string() << " " << why
                << "; it is left untouched and progress will not be saved\n";
  };
  try {
    std::error_code error;
    const fs::path target = followLinks(file, error);
    if (error) {
      playInMemory("cannot be followed (" + error.message() + ")");
      return store;
    }
    // Beside something that is no save (a device, say) not even the lock is made.
    if (const fs::file_type type = fs::symlink_status(target, error).type();
        type != fs::file_type::not_found && type != fs::file_type::regular) {
      playInMemory(error ? "cannot be examined (" + error.message() + ")" : describeType(type));
      return store;
    }
    store.file_ = target;
    store.writable_ = true;
    std::string lockProblem;
    const Lock lock = store.lock(lockProblem);
    if (lock == Lock::busy) {
      // Read what the other game saved, so that this one plays from the same progress.
      load(target, store.values_);
      playInMemory("is not this game's to write (" + lockProblem + ")");
      return store;
    }
    if (lock == Lock::held) removeStrayTemporaries(target);
    const Loaded loaded = load(target, store.values_);
    if (loaded.kind == Loaded::fine) return store;
    if (loaded.kind == Loaded::untouchable) {
      playInMemory(loaded.problem);
      return store;
    }
    const fs::path aside = setAside(target, error);
    if (!error) {
      diagnostics << "the preferences file " << file.string() << " is damaged (" << loaded.problem
                  << "); it was set aside as " << aside.string()
                  << " and the game starts with fresh preferences\n";
      return store;
    }
    // Writing would replace the file, and with it the only copy of whatever it still holds.
    store.file_.reset();
    diagnostics << "the preferences file " << file.string() << " is damaged (" << loaded.problem
                << ") and could not be set aside (" << error.message()
                << "); it is left untouched and progress will not be saved\n";
  } catch (const std::exception& failure) {
    store.values_.clear();
    store.file_.reset();
    diagnostics << "the preferences file " << file.string() << " could not be opened ("
                << failure.what() << "); progress will not be saved\n";
  }
  return store;
}

bool Preferences::hasKey(std::string_view key) const {
  return values_.contains(key);
}

int Preferences::getInt(std::string_view key) const {
  const auto found = values_.find(key);
  if (found == values_.end()) return 0;
  const float* number = std::get_if<float>(&found->second);
  return number ? truncated(*number) : std::get<int>(found->second);
}

float Preferences::getFloat(std::string_view key) const {
  const auto found = values_.find(key);
  if (found == values_.end()) return 0;
  const int* number = std::get_if<int>(&found->second);
  return number ? static_cast<float>(*number) : std::get<float>(found->second);
}

int Preferences::getInt(std::string_view key, int lowest, int highest) const {
  return std::clamp(getInt(key), lowest, highest);
}

float Preferences::getFloat(std::string_view key, float lowest, float highest) const {
  const float value = getFloat(key);
  return std::isnan(value) ? lowest : std::clamp(value, lowest, highest);
}

void Preferences::setInt(std::string_view key, int value) {
  put(key, value);
}

void Preferences::setFloat(std::string_view key, float value) {
  put(key, value);
}

Preferences::WriteGroup Preferences::holdWrites() {
  ++openGroups_;
  return WriteGroup(*this);
}

Preferences::WriteGroup::~WriteGroup() {
  if (store_) --store_->openGroups_;
}

void Preferences::WriteGroup::commit() {
  if (!store_) return;
  Preferences& store = *std::exchange(store_, nullptr);
  --store.openGroups_;
  if (store.openGroups_ == 0 && store.heldBack_) store.save();
}

void Preferences::put(std::string_view key, Value value) {
  try {
    if (const auto found = values_.find(key); found != values_.end()) {
      found->second = value;
    } else {
      values_.emplace(std::string(key), value);
    }
  } catch (const std::bad_alloc&) {
    return;  // Out of memory: the value is lost, but the game goes on.
  }
  save();
}

void Preferences::save() {
  if (!file_) return;
  heldBack_ = openGroups_ > 0;
  if (heldBack_) return;
  std::string failure;
  try {
    const std::string text = encode(values_);
    std::error_code error;
    fs::create_directories(folderOf(*file_), error);
    std::string lockProblem;
    if (text.size() > kMaxFileBytes) {
      failure = "the preferences would exceed 4 MiB";
    } else if (error) {
      failure = error.message();
    } else if (const Lock lock = this->lock(lockProblem); lock == Lock::busy) {
      *diagnostics_ << "progress cannot be saved to " << file_->string() << " (" << lockProblem
                    << "); playing on without saving\n";
      file_.reset();
      return;
    } else if (lock == Lock::unavailable) {
      failure = lockProblem;
    } else {
      failure = writeDurably(*file_, text);
    }
  } catch (const std::exception& error) {
    failure = error.what();
  }
  // Every write tries again, so saving resumes if the folder becomes writable.
  writable_ = failure.empty();
  if (writable_ || reportedWriteFailure_) return;
  reportedWriteFailure_ = true;
  *diagnostics_ << "progress cannot be saved to " << file_->string() << " (" << failure
                << "); playing on without saving\n";
}

std::filesystem::path defaultPreferencesFile() {
  const auto variable = [](const char* name) -> std::string {
    const char* value = std::getenv(name);
    return value ? value : "";
  };
  if (std::string custom = variable("IRONWAKE_PREFS"); !custom.empty()) return custom;
  // As the XDG rules say, a relative XDG_DATA_HOME is ignored.
  if (fs::path data = variable("XDG_DATA_HOME"); data.is_absolute()) {
    return data / "ironwake" / "prefs.json";
  }
  if (std::string home = variable("HOME"); !home.empty()) {
    return fs::path(home) / ".local" / "share" / "ironwake" / "prefs.json";
  }
  return "ironwake-prefs.json";
}

}  // namespace engine
