#pragma once
// A player for the game scene that uses nothing but the game controller's operations, called the
// way the on-screen controls call them: helm presses and releases, fire, and, once they show, the
// first-run guide's and the result panels' controls. Installed by the runner as an input handler:
//
//   runtime.addInputHandler(game::Autopilot(seed));
//
// It picks the submarine it can reach soonest, sails to where a charge dropped now would meet it,
// and fires while one would. On the way it sails under pickups whose path it can meet, and it
// steers clear of the torpedoes and mines it sees rising toward the hull, as near to its aim as
// that allows. With a boss at sea (and in view) it launches as many nuclear bombs at it as its
// hull needs, while the stock lasts; in the wave it spends a bomb beyond those it keeps for the
// boss where the blast would sink a crowd. Its own random source (seeded from the run's seed)
// decides where along a hull it aims, so the game's draws stay the same as in an unattended run.
#include <array>
#include <cstdint>
#include <vector>

#include "engine/math.h"
#include "engine/random.h"
#include "engine/ref.h"

namespace engine {
class GameObject;
class Runtime;
}  // namespace engine

namespace game {

class CanvaScr;
class Battleship;

class Autopilot {
 public:
  explicit Autopilot(std::uint64_t seed);

  /// One frame's input, in the runtime's input step.
  void operator()(engine::Runtime& runtime);

  /// A handicap for tests: with it cleared the autopilot takes no notice of enemy weapons.
  bool steersClear = true;

 private:
  struct Track {  // a submarine seen before, for its speed over ground
    engine::ObjectRef submarine;
    double firstSeen;
    float firstX;
  };
  struct Charge {  // a depth charge in the water, for how fast charges sink
    engine::ObjectRef charge;
    double dropped;
    float fromY;
  };
  struct Aim {
    engine::ObjectRef submarine;  ///< empty when none can be met
    float shipX;                  ///< where the fire positions' centre should be, world x
    float seconds;                ///< how long until the ship can be there in time
  };
  struct Reach {  // the ship's guns and how far they can sail, world x
    std::vector<float> fireXs;
    float centre = 0;
    float fireY = 0;
    float viewLeft = -1e9f, viewRight = 1e9f;
    float left = -1e9f, right = 1e9f;  ///< where the guns' centre can go
  };
  struct Mover {  // a weapon or pickup seen before, for its velocity over the last while
    engine::ObjectRef object;
    double since;
    engine::Vec2 from;
    engine::Vec2 velocity;
    bool measured;
  };
  struct Hull {  // the battleship's collider, world units
    float x, bottom, top, halfWidth;
    float gunsOffset;  ///< guns' centre minus hull centre
  };
  struct Threat {  // a weapon's predicted course: p(t) = at + velocity * t, y capped
    engine::Vec2 at, velocity;
    engine::Vec2 half;  ///< half extents of its collider
    float ceiling;      ///< highest y it reaches (a surfaced mine stops)
  };

  void pressControls(engine::Runtime& runtime);
  void learnFall(engine::Runtime& runtime, double now);
  void trackSubmarines(const engine::GameObject& group, double now);
  float velocityOf(const engine::GameObject& submarine, float speed, double now) const;
  /// Seconds a charge needs to sink `depth` world units below where it was dropped.
  float fallSeconds(float depth) const;
  bool wouldHit(const engine::GameObject& submarine, float velocity, float fireX,
                float fireY) const;
  Reach reachOf(engine::Runtime& runtime, const Battleship& ship) const;
  Aim intercept(const engine::GameObject& submarine, float velocity, const Reach& reach,
                float shipSpeed) const;
  void steer(CanvaScr& controller, const Battleship& ship, float wantedX, float gunsX);
  void trackMovers(engine::Runtime& runtime, double now);
  /// The velocity measured over the last window, or `modelled` until there is one.
  engine::Vec2 measuredVelocity(const engine::GameObject& object, engine::Vec2 modelled) const;
  std::vector<Threat> threats(engine::Runtime& runtime, const Hull& hull) const;
  /// Where (guns' centre, world x) to sail for the pickup that can be met soonest, pulled as near
  /// to `wanted` as meeting it allows; `wanted` when there is none to meet.
  float collect(engine::Runtime& runtime, const Hull& hull, const Reach& reach, float wanted,
                float shipSpeed) const;
  /// Where (guns' centre, world x) to sail for now: along a course, a place a step or none each
  /// moment, on which none of the threats meets the hull for the longest while, ending nearest
  /// to `wanted`; `wanted` itself when sailing straight there is such a course.
  float steerClear(const std::vector<Threat>& threats, const Hull& hull, const Reach& reach,
                   float wanted, float shipSpeed) const;
  void launchAtBoss(engine::Runtime& runtime, CanvaScr& controller, const Battleship& ship,
                    const Reach& reach);

  engine::Random random_;
  engine::Ref<CanvaScr> controller_;
  std::vector<Track> tracks_;
  std::vector<Charge> charges_;
  std::vector<Mover> movers_;
  float frameTime_ = 1.0f / 60;
  // Mean sink depth by the charge's age, in bins of kFallBin seconds, learnt from charges seen.
  static constexpr int kFallBins = 100;
  std::array<double, kFallBins> fallSum_{};
  std::array<int, kFallBins> fallCount_{};
  engine::ObjectRef target_;
  double lastBomb_ = -1e9;  ///< game time of the last bomb launched
  float aimAlongHull_ = 0;  ///< -1 to 1: which part of the target's hull to aim at
};

}  // namespace game
