#pragma once
// The heads-up count of the submarines still to sink before the boss phase: the enemy group's
// kill target passed by one, less the sinkings counted so far. From the boss phase on the boss
// warning and the bosses' hull bar speak instead; once no boss is due or afloat, the line counts
// the submarines still at sea, since only a clear sea wins the level. Once the level is won or
// lost, the line is blank.
#include <vector>

#include "engine/component.h"
#include "engine/ref.h"
#include "engine/registry.h"
#include "engine/ui.h"

namespace game {

class EnemysParent;
class Language;

class GoalCounter : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<GoalCounter>& c);
  void update() override;

  /// The submarines the level still asks for: the boss phase begins with the sinking that takes
  /// the count past the kill target, so at 0 the bosses are on their way.
  static int toSink(int targetKill, int deathCount);
  /// The submarines afloat under the group once no boss is due or afloat; else 0.
  int leftAtSea() const;
  /// Whether a result panel shows.
  bool levelOver() const;

  engine::Ref<EnemysParent> group;
  engine::Ref<engine::TextLabel> label;
  /// Optional: the boss warning; while it shows, the first boss is on its way.
  engine::ObjectRef warning;
  /// Optional: the victory and defeat panels; while one shows, the level is over and the line
  /// is blank (it would lie on the panel's top edge).
  std::vector<engine::ObjectRef> resultPanels;

 private:
  engine::Ref<Language> language_;
  /// What the label shows, so that it is written only when it changes.
  int shown_ = -1;
  int shownAtSea_ = -1;
  int shownRevision_ = -1;
};

}  // namespace game
