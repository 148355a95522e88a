#pragma once
// ComBoScript: the store link of the home menu. Opens the store page that lists the maker's other
// games; the address is scene data.
#include <string>

#include "engine/component.h"
#include "engine/registry.h"

namespace game {

class ComBoScript : public engine::Component {
 public:
  static void declare(engine::ClassBuilder<ComBoScript>& c);

  /// Asks the system to open `storePageUrl` in its store or browser.
  void AppLink();

  /// The web address of the store page.
  std::string storePageUrl = "https://ironwake.example/more-games";
};

}  // namespace game
