#pragma once
// A list whose entries are known by number while they are in use, and whose numbers are taken
// again once let go: it grows only to the most entries in use at once, and a number stays good
// however many come and go around it.
#include <cstddef>
#include <vector>

namespace engine {

template <class Entry>
class NumberedSlots {
 public:
  /// A number for a new entry: one let go before, its entry as it was left, or else a new
  /// entry at the end.
  int take() {
    if (free_.empty()) {
      free_.push_back(static_cast<int>(entries_.size()));
      entries_.emplace_back();
    }
    const int number = free_.back();
    free_.pop_back();
    return number;
  }
  /// Lets go of `number`; the next take() may hand it out again.
  void giveBack(int number) { free_.push_back(number); }

  Entry& operator[](int number) { return entries_[static_cast<std::size_t>(number)]; }
  const Entry& operator[](int number) const { return entries_[static_cast<std::size_t>(number)]; }
  /// Every entry by its number, the free ones too.
  const std::vector<Entry>& all() const { return entries_; }

 private:
  std::vector<Entry> entries_;
  std::vector<int> free_;
};

}  // namespace engine
