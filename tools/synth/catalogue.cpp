/*
 * Ties each sound's file name to the function that renders it, and hands out the table without
 * rendering anything.
 */
#include "synth/catalogue.h"

#include <array>

#include "synth/recipes.h"

namespace synth {
namespace {

// The flag is true for both music tracks and for the ambience, whose recipe folds its tail into
// its head to loop.
constexpr std::array kRecipes = {
    Recipe{"fire.wav", fire, false},
    Recipe{"explosion.wav", explosion, false},
    Recipe{"underwater_explosion.wav", underwaterExplosion, false},
    Recipe{"nuke.wav", nuke, false},
    Recipe{"ship_hit.wav", shipHit, false},
    Recipe{"sub_hit.wav", subHit, false},
    Recipe{"sinking.wav", sinking, false},
    Recipe{"torpedo.wav", torpedo, false},
    Recipe{"pickup.wav", pickup, false},
    Recipe{"button.wav", button, false},
    Recipe{"victory.wav", victory, false},
    Recipe{"defeat.wav", defeat, false},
    Recipe{"music_game.wav", musicGame, true},
    Recipe{"music_menu.wav", musicMenu, true},
    Recipe{"underwater.wav", underwater, true},
};

}  // namespace

std::span<const Recipe> catalogue() {
  // The span points at static storage, so callers may keep it.
  return kRecipes;
}

}  // namespace synth
