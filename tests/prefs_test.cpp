/*
 * Tests Preferences by what it leaves on disk, what it reads back and what it says on its
 * diagnostics stream. A typical case puts a file, a link or an obstacle at the save path, opens a
 * store there, writes through it, and then compares values, messages and the files left behind. A
 * store holds its file while it lives, so a test that wants to reopen for writing first ends the
 * earlier store, by leaving its scope or by assigning an empty store over it. The last test covers
 * the choice of the default path from environment variables.
 */
#include "engine/prefs.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cfloat>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "engine/random.h"
#include "temp_folder.h"

namespace {

namespace fs = std::filesystem;
using engine::Preferences;

// Reads in binary so the bytes compare exactly. A file that cannot be opened reads as an empty
// string, just like an empty file.
std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The stream is a temporary, so the text is flushed and the file closed before this returns.
// Existing content is replaced; a missing parent folder is not created.
void writeFile(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// Counts newline characters, so a message counts as said only once its line is ended: "a\nb\n"
// gives 2, "a" gives 0.
int lineCount(const std::string& text) {
  return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

// Root ignores file permissions, so the read-only cases cannot happen for it.
bool permissionsApply() {
  return ::geteuid() != 0;
}

// googletest builds a new fixture object for each test, so no folder or save is shared between
// them. A test may point file_ elsewhere before it calls openQuietly().
class PrefsTest : public testing::Test {
 protected:
  void SetUp() override { file_ = dir_ / "prefs.json"; }
  // Adds the owner's rights to dir_ itself and keeps its other bits. Folders below it are not
  // touched, so a test that makes one read-only has to restore it.
  void TearDown() override { fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add); }

  // Opens the store at file_ and expects it to say nothing.
  Preferences openQuietly() {
    std::ostringstream diagnostics;
    Preferences store = Preferences::open(file_, diagnostics);
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot be
    // used in a function that returns one.
    EXPECT_EQ(diagnostics.str(), "");
    return store;
  }

  testing_support::TempFolder dir_;
  fs::path file_;
};

TEST_F(PrefsTest, ValuesRoundTripAcrossReopen) {
  struct Entry {
    std::string key;
    // The alternative held here picks both the setter and the getter used for the key.
    std::variant<int, float> value;
  };
  std::string longKey;
  // Cycles through the alphabet, so character 26 is 'a' again; the result is a key of 10000
  // letters.
  for (int i = 0; i < 10000; ++i) longKey += static_cast<char>('a' + i % 26);
  // "coins" and "Coins" together show that keys are case-sensitive. The others are extremes of
  // both types, an empty key, and a key with non-ASCII text, quotes, a newline and a backslash
  // that the file format must escape.
  const std::vector<Entry> entries = {
      {"coins", 42},
      {"Coins", -7},
      {"lowest", INT_MIN},
      {"highest", INT_MAX},
      {"volume", 0.3f},
      {"depth", -1.5f},
      {"negative zero", -0.0f},
      {"subnormal", std::numeric_limits<float>::denorm_min()},
      {"largest", FLT_MAX},
      {"infinite", -std::numeric_limits<float>::infinity()},
      {"not a number", std::numeric_limits<float>::quiet_NaN()},
      {"", 1},
      {"魚雷 \"quoted\"\n\\", 5},
      {longKey, 0.1f},
  };
  {
    // The inner block ends this store before the reopen below; while it lived, a second store
    // would report the file as held and openQuietly() would fail.
    Preferences store = openQuietly();
    // The same key written with both types: the later int must replace the float rather than sit
    // beside it.
    store.setFloat("retyped", 2.0f);
    store.setInt("retyped", 3);
    for (const Entry& entry : entries) {
      if (const int* number = std::get_if<int>(&entry.value)) {
        store.setInt(entry.key, *number);
      } else {
        store.setFloat(entry.key, std::get<float>(entry.value));
      }
    }
    EXPECT_TRUE(store.canSave());
  }
  const Preferences store = openQuietly();
  for (const Entry& entry : entries) {
    // Cuts the 10000-letter key down to a readable trace; shorter keys, even the empty one, pass
    // through whole.
    SCOPED_TRACE(entry.key.substr(0, 20));
    EXPECT_TRUE(store.hasKey(entry.key));
    if (const int* number = std::get_if<int>(&entry.value)) {
      EXPECT_EQ(store.getInt(entry.key), *number);
    } else {
      // Compares bits, since == would accept 0.0f for -0.0f and would reject a NaN even when it
      // came back unchanged.
      EXPECT_EQ(std::bit_cast<std::uint32_t>(store.getFloat(entry.key)),
                std::bit_cast<std::uint32_t>(std::get<float>(entry.value)));
    }
  }
  EXPECT_EQ(store.getInt("retyped"), 3);
  EXPECT_EQ(store.getFloat("retyped"), 3.0f);
}

TEST_F(PrefsTest, AbsentKeysReadZeroAndTheOtherTypeIsConverted) {
  // A default-constructed store has no file: it keeps values in memory and canSave() is false.
  Preferences store;
  store.setInt("lives", 3);
  store.setFloat("speed", 2.5f);
  EXPECT_FALSE(store.canSave());
  EXPECT_EQ(store.getInt("lives"), 3);
  EXPECT_EQ(store.getFloat("lives"), 3.0f);
  EXPECT_EQ(store.getInt("speed"), 2);
  EXPECT_EQ(store.getInt("Lives"), 0);
  EXPECT_FALSE(store.hasKey("Lives"));
  EXPECT_EQ(store.getFloat("absent"), 0.0f);

  // A level saved as a float by an older or edited save still reads as that level.
  const std::vector<std::pair<float, int>> floats = {
      {3.0f, 3},
      {3.9f, 3},
      {-3.9f, -3},
      {std::numeric_limits<float>::quiet_NaN(), 0},
      {1e20f, INT_MAX},
      {-1e20f, INT_MIN},
      {2147483648.0f, INT_MAX},
      {-std::numeric_limits<float>::infinity(), INT_MIN}};
  // Conversion truncates toward zero, turns NaN into 0 and clamps at the int limits. 2147483648.0f
  // is 2^31, one more than INT_MAX, so it reads as INT_MAX; a bare cast of such values would be
  // undefined behaviour.
  for (const auto& [stored, read] : floats) {
    store.setFloat("level", stored);
    EXPECT_EQ(store.getInt("level"), read) << stored;
  }
  store.setInt("volume", INT_MAX);
  // A float has 24 significant bits, so INT_MAX (2147483647) has no exact float and rounds up to
  // 2^31.
  EXPECT_EQ(store.getFloat("volume"), 2147483648.0f);
}

TEST_F(PrefsTest, MissingFileIsCreatedWithItsFolderOnFirstWrite) {
  file_ = dir_ / "new" / "folder" / "prefs.json";
  Preferences store = openQuietly();
  EXPECT_FALSE(store.hasKey("coins"));
  // Opening alone must not create the save; the first write makes both missing folders and the
  // file.
  EXPECT_FALSE(fs::exists(file_));
  store.setInt("coins", 4);
  store = Preferences();  // a store holds its file until it goes
  EXPECT_EQ(openQuietly().getInt("coins"), 4);
}

TEST_F(PrefsTest, DamagedFileIsSetAside) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  // The returned lambda captures the text by value, because it runs long after this call has
  // ended.
  const auto withText = [](std::string text) {
    return [text](const fs::path& file) { writeFile(file, text); };
  };
  // Wraps the entry in a valid header, so the entry alone is what makes the file damaged.
  const auto withValues = [&](const std::string& values) {
    return withText(R"({"ironwake-prefs": 1, "values": {)" + values + "}}");
  };
  const std::string valid = R"({"ironwake-prefs": 1, "values": {"coins": {"int": 3}}})";
  std::string randomBytes;
  engine::Random random(5);
  for (int i = 0; i < 4096; ++i) randomBytes += static_cast<char>(random.range(0, 256));

  // Several cases sit just past a limit. "huge" is valid JSON followed by 5 << 20 = 5242880
  // spaces, so only its size can condemn it; 2147483648 is INT_MAX + 1; 1e300 fits a double but
  // not a float.
  const std::vector<Case> cases = {
      {"empty", withText("")},
      {"truncated", withText(valid.substr(0, valid.size() / 2))},
      {"random bytes", withText(randomBytes)},
      {"huge", withText(valid + std::string(5 << 20, ' '))},
      {"deeply nested", withText(std::string(100000, '['))},
      {"not an object", withText("[1, 2, 3]")},
      {"no format", withText(R"({"values": {"coins": {"int": 3}}})")},
      {"newer format", withText(R"({"ironwake-prefs": 2, "values": {"coins": {"int": 3}}})")},
      {"values not an object", withText(R"({"ironwake-prefs": 1, "values": [3]})")},
      {"int as a string", withValues(R"("coins": {"int": "3"})")},
      {"fractional int", withValues(R"("coins": {"int": 2.5})")},
      {"int out of range", withValues(R"("coins": {"int": 2147483648})")},
      {"float out of range", withValues(R"("coins": {"float": 1e300})")},
      {"unknown type", withValues(R"("coins": {"double": 3})")},
      {"two types", withValues(R"("coins": {"int": 3, "float": 3})")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starting from an empty folder removes the previous case's set-aside file, so the number
    // expected below is 1 for each case.
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    c.make(file_);
    // Read before the store opens, since opening moves the file away.
    const std::string damaged = readFile(file_);
    const fs::path aside = file_.string() + ".damaged-1";

    std::ostringstream diagnostics;
    Preferences store = Preferences::open(file_, diagnostics);
    // Holds even where the text contains a well-formed "coins" entry, as in "huge" and "newer
    // format": nothing is salvaged from a rejected file.
    EXPECT_FALSE(store.hasKey("coins"));
    EXPECT_EQ(lineCount(diagnostics.str()), 1) << diagnostics.str();
    EXPECT_NE(diagnostics.str().find(aside.string()), std::string::npos) << diagnostics.str();
    // A plain comparison keeps a failure from printing megabytes of text or random bytes.
    EXPECT_TRUE(readFile(aside) == damaged);

    store.setInt("coins", 9);
    store = Preferences();  // a store holds its file until it goes
    EXPECT_EQ(openQuietly().getInt("coins"), 9);
  }
}

TEST_F(PrefsTest, SetAsideTakesTheFirstFreeNumber) {
  // Numbers 1 and 3 are taken, so the damaged file must go to 2: the gap is filled, not skipped
  // for 4, and neither older file is overwritten.
  writeFile(file_.string() + ".damaged-1", "older");
  writeFile(file_.string() + ".damaged-3", "oldest");
  writeFile(file_, "{");
  std::ostringstream diagnostics;
  Preferences::open(file_, diagnostics);
  EXPECT_EQ(readFile(file_.string() + ".damaged-1"), "older");
  EXPECT_EQ(readFile(file_.string() + ".damaged-2"), "{");
  EXPECT_EQ(readFile(file_.string() + ".damaged-3"), "oldest");
}

// A crash mid-write leaves the previous file and a half-written temporary file beside it.
TEST_F(PrefsTest, InterruptedWriteLeavesThePreviousFile) {
  // The temporary store ends with this statement, which releases the file for the reopen below.
  openQuietly().setInt("coins", 5);
  const std::string saved = readFile(file_);
  const fs::path stray = file_.string() + ".tmp-a1B2c3";
  // Near misses for the clean-up: a different ending after ".tmp-", another save's temporary file,
  // and another suffix. Opening must remove only the stray file.
  const std::vector<fs::path> unrelated = {file_.string() + ".tmp-notes.txt",
                                           dir_ / "other.json.tmp-a1B2c3", file_.string() + ".bak"};
  writeFile(stray, saved.substr(0, saved.size() / 2));
  for (const fs::path& file : unrelated) writeFile(file, "keep me");

  EXPECT_EQ(openQuietly().getInt("coins"), 5);
  EXPECT_FALSE(fs::exists(stray));
  for (const fs::path& file : unrelated) EXPECT_EQ(readFile(file), "keep me") << file;
}

TEST_F(PrefsTest, UnwritableFolderKeepsValuesInMemoryAndSaysSoOnce) {
  struct Case {
    const char* name;
    bool needsPermissions;
    std::function<fs::path(const fs::path& dir)> make;  // returns the store's file
    const char* reported;
  };
  // The file is written before the folder loses its write permission. Read and execute stay, so
  // the save can still be found and read, but nothing can be created, renamed or removed beside
  // it.
  const auto readOnly = [](const std::string& text) {
    return [text](const fs::path& dir) {
      writeFile(dir / "prefs.json", text);
      fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec);
      return dir / "prefs.json";
    };
  };
  const std::vector<Case> cases = {
      {"read-only folder", true,
       readOnly(R"({"ironwake-prefs": 1, "values": {"coins": {"int": 5}}})"), "cannot be saved"},
      {"damaged file in a read-only folder", true, readOnly("{"), "could not be set aside"},
      {"a file where the folder should be", false,
       [](const fs::path& dir) {
         // A regular file stands where the folder should be, so creating the folder fails for root
         // too; this case needs no permissions.
         writeFile(dir / "blocker", "");
         return dir / "blocker" / "prefs.json";
       },
       "cannot be saved"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needsPermissions && !permissionsApply()) continue;
    const fs::path dir = dir_ / c.name;
    fs::create_directory(dir);
    const fs::path file = c.make(dir);
    // For the blocked folder the path cannot be opened, so this is empty both here and after the
    // writes.
    const std::string before = readFile(file);

    std::ostringstream diagnostics;
    Preferences store = Preferences::open(file, diagnostics);
    store.setInt("coins", 6);
    store.setFloat("volume", 0.5f);
    EXPECT_FALSE(store.canSave());
    EXPECT_EQ(store.getInt("coins"), 6);
    EXPECT_EQ(store.getFloat("volume"), 0.5f);
    // Opening and two failed writes together must produce a single line.
    EXPECT_EQ(lineCount(diagnostics.str()), 1) << diagnostics.str();
    EXPECT_NE(diagnostics.str().find(c.reported), std::string::npos) << diagnostics.str();
    EXPECT_NE(diagnostics.str().find(file.string()), std::string::npos) << diagnostics.str();
    EXPECT_EQ(readFile(file), before);
    // Lets the folder's contents be deleted again when the test's folder is cleared away.
    fs::permissions(dir, fs::perms::owner_all);
  }
  // Comes after the loop so that root still runs the blocked-folder case before the test is marked
  // as skipped.
  if (!permissionsApply()) GTEST_SKIP() << "running as root: only the blocked-folder case ran";
}

TEST_F(PrefsTest, SavingResumesOnceTheFolderCanBeWritten) {
  const fs::path blocker = dir_ / "blocker";
  writeFile(blocker, "");
  file_ = blocker / "prefs.json";
  std::ostringstream diagnostics;
  Preferences store = Preferences::open(file_, diagnostics);
  store.setInt("coins", 1);
  EXPECT_FALSE(store.canSave());

  fs::remove(blocker);
  // This write makes the folder that was blocked and saves the whole store, so "coins", set while
  // saving was impossible, reaches the file along with "gems".
  store.setInt("gems", 2);
  EXPECT_TRUE(store.canSave());
  store = Preferences();  // a store holds its file until it goes
  const Preferences reopened = openQuietly();
  EXPECT_EQ(reopened.getInt("coins"), 1);
  EXPECT_EQ(reopened.getInt("gems"), 2);
}

// Only a save that fails to decode is set aside: whatever else sits at the save path (the
// player's folder, a device, a pipe) is no save of ours, and neither moved nor replaced.
TEST_F(PrefsTest, WhatIsNotARegularFileIsLeftUntouched) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* reported;
  };
  // Opening a pipe to read it would normally block until a writer came, so the store has to look
  // at the file's type first or this test would hang.
  const std::vector<Case> cases = {
      {"a folder",
       [](const fs::path& file) {
         fs::create_directory(file);
         writeFile(file / "inside", "kept");
       },
       "a folder"},
      {"a link to a device", [](const fs::path& file) { fs::create_symlink("/dev/null", file); },
       "a device"},
      {"a pipe", [](const fs::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
       "a pipe"},
      {"a socket",
       [](const fs::path& file) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         // The strict limit leaves room for the terminator, which copy() does not write; it comes
         // from the zero-initialised address.
         ASSERT_LT(file.string().size(), sizeof address.sun_path);
         file.string().copy(address.sun_path, sizeof address.sun_path - 1);
         // Binding creates the socket's name in the folder, and the name stays after the
         // descriptor is closed.
         ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
         ::close(fd);
       },
       "a socket"},
      {"a loop of links",
       [](const fs::path& file) {
         // Relative targets resolve from the link's own folder, so prefs.json leads to other.json
         // and back without end.
         fs::create_symlink("other.json", file);
         fs::create_symlink("prefs.json", file.parent_path() / "other.json");
       },
       "cannot be followed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directory(dir_);
    c.make(file_);
    // symlink_status() looks at the link itself, so the device link and the loop are compared as
    // links rather than followed.
    const fs::file_status before = fs::symlink_status(file_);
    // Only what this test makes counts: an older build may have left one there.
    const bool deviceLockBefore = fs::exists("/dev/null.lock");

    std::ostringstream diagnostics;
    Preferences store = Preferences::open(file_, diagnostics);
    store.setInt("coins", 9);
    EXPECT_EQ(store.getInt("coins"), 9);
    EXPECT_FALSE(store.canSave());
    EXPECT_EQ(lineCount(diagnostics.str()), 1) << diagnostics.str();
    EXPECT_NE(diagnostics.str().find(c.reported), std::string::npos) << diagnostics.str();
    EXPECT_NE(diagnostics.str().find("left untouched"), std::string::npos) << diagnostics.str();
    EXPECT_EQ(fs::symlink_status(file_).type(), before.type());
    // Checking the link's own status also catches a dangling link, which fs::exists() on the path
    // would report as absent.
    EXPECT_FALSE(fs::exists(fs::symlink_status(file_.string() + ".damaged-1")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(file_.string() + ".lock")));
    if (!deviceLockBefore) {
      EXPECT_FALSE(fs::exists("/dev/null.lock")) << "a lock beside the device";
    }
    // False for links, as `before` was taken without following them; only the folder case has
    // content to check.
    if (fs::is_directory(before)) {
      EXPECT_EQ(readFile(file_ / "inside"), "kept");
    }
  }
}

// A save path that is a link (the save kept on another disk, say) keeps the link: each write
// replaces the file it leads to.
TEST_F(PrefsTest, ALinkedSaveReplacesTheFileItLeadsTo) {
  fs::create_directory(dir_ / "real");
  const fs::path saved = dir_ / "real" / "prefs.json";
  writeFile(saved, R"({"ironwake-prefs": 1, "values": {"coins": {"int": 3}}})");
  fs::create_symlink(fs::path("real") / "prefs.json", file_);
  const fs::path dangling = dir_ / "new.json";
  // The target does not exist yet, so the first write has to create it there without replacing the
  // link.
  fs::create_symlink(fs::path("real") / "new.json", dangling);
  {
    Preferences store = openQuietly();
    EXPECT_EQ(store.getInt("coins"), 3);
    store.setInt("coins", 4);
    std::ostringstream diagnostics;
    Preferences::open(dangling, diagnostics).setInt("gems", 1);
    EXPECT_EQ(diagnostics.str(), "");
  }
  // Renaming a new file over the link's own path would have left a regular file here.
  EXPECT_TRUE(fs::is_symlink(file_));
  EXPECT_TRUE(fs::is_symlink(dangling));
  EXPECT_EQ(openQuietly().getInt("coins"), 4);
  std::ostringstream diagnostics;
  // Opened by its real path, to show that the write through the dangling link landed in the
  // target.
  EXPECT_EQ(Preferences::open(dir_ / "real" / "new.json", diagnostics).getInt("gems"), 1);
}

// Two games on one save would undo each other's progress: the second reads the save, says so
// once and plays in memory, and never touches the file, its temporaries or its lock.
TEST_F(PrefsTest, ASecondStoreOnTheFileReadsItButNeverWritesIt) {
  Preferences first = openQuietly();
  first.setInt("coins", 1);
  // Named like a temporary file the first store could be writing. A store that holds the file
  // clears such leftovers on opening; the second must not.
  const fs::path inFlight = file_.string() + ".tmp-a1B2c3";
  writeFile(inFlight, "half a save");
  const std::string saved = readFile(file_);

  std::ostringstream diagnostics;
  Preferences second = Preferences::open(file_, diagnostics);
  EXPECT_EQ(second.getInt("coins"), 1);
  second.setInt("coins", 2);
  second.setInt("gems", 2);
  EXPECT_FALSE(second.canSave());
  EXPECT_EQ(second.getInt("coins"), 2);
  EXPECT_EQ(lineCount(diagnostics.str()), 1) << diagnostics.str();
  EXPECT_NE(diagnostics.str().find("another game"), std::string::npos) << diagnostics.str();
  EXPECT_EQ(readFile(file_), saved);
  EXPECT_EQ(readFile(inFlight), "half a save");

  // The second store's opening and writes must not have cost the first its hold on the file.
  first.setInt("coins", 3);
  EXPECT_TRUE(first.canSave());
  first = Preferences();
  EXPECT_EQ(openQuietly().getInt("coins"), 3) << "the lock goes with its store";
}

// The file is read by a second store, which the open first store leaves read-only.
TEST_F(PrefsTest, GroupedWritesReachTheFileTogether) {
  Preferences store = openQuietly();
  store.setInt("merit", 10);
  // Reads what is on disk now without ending `store`. Each call opens a store that finds the file
  // held and says so, hence the ignored stream.
  const auto onDisk = [&](const char* key) {
    std::ostringstream ignored;
    return Preferences::open(file_, ignored).getInt(key);
  };
  {
    Preferences::WriteGroup together = store.holdWrites();
    store.setInt("merit", 20);
    EXPECT_EQ(store.getInt("merit"), 20) << "readers see a held value at once";
    EXPECT_EQ(onDisk("merit"), 10);
    store.setInt("level", 2);
    // Up to here the file still holds 10; the commit writes both held values together.
    together.commit();
    EXPECT_EQ(onDisk("merit"), 20);
    EXPECT_EQ(onDisk("level"), 2);
  }
  {
    // Leaves scope without commit(): 30 stays in memory but not on disk until the "gems" write
    // saves the whole store.
    Preferences::WriteGroup dropped = store.holdWrites();
    store.setInt("merit", 30);
  }
  EXPECT_EQ(onDisk("merit"), 20) << "a group dropped unfinished writes nothing";
  store.setInt("gems", 1);
  EXPECT_EQ(onDisk("merit"), 30) << "its values go with the next write";
}

TEST(DefaultPreferencesFile, FollowsTheEnvironment) {
  struct Case {
    const char* custom;
    const char* dataHome;
    const char* home;
    const char* expected;
  };
  // Here nullptr means unset and "" means set but empty. The rows run from highest to lowest
  // precedence; the third shows that an empty custom path and a relative data folder are both
  // passed over in favour of the home folder.
  const std::vector<Case> cases = {
      {"/games/mine.json", "/data", "/home/ann", "/games/mine.json"},
      {nullptr, "/data", "/home/ann", "/data/ironwake/prefs.json"},
      {"", "relative/data", "/home/ann", "/home/ann/.local/share/ironwake/prefs.json"},
      {nullptr, nullptr, nullptr, "ironwake-prefs.json"},
  };
  // The order matters: set() below is given these by index, matched to the fields of Case.
  const char* names[] = {"IRONWAKE_PREFS", "XDG_DATA_HOME", "HOME"};
  // Copies the values, since changing the environment may invalidate getenv's pointers, and keeps
  // unset apart from empty so both can be restored.
  std::vector<std::optional<std::string>> saved;
  for (const char* name : names) {
    const char* value = std::getenv(name);
    saved.push_back(value ? std::optional<std::string>(value) : std::nullopt);
  }
  const auto set = [](const char* name, const char* value) {
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  };
  for (const Case& c : cases) {
    set(names[0], c.custom);
    set(names[1], c.dataHome);
    set(names[2], c.home);
    EXPECT_EQ(engine::defaultPreferencesFile(), fs::path(c.expected));
  }
  // Puts the process's environment back for tests that run later. The checks above are non-fatal,
  // so a failed case still gets here.
  for (std::size_t i = 0; i < saved.size(); ++i) {
    set(names[i], saved[i] ? saved[i]->c_str() : nullptr);
  }
}

}  // namespace
