// The autopilot, by section:
//
//   operator()       one frame: target, pickups, weapons to steer clear of, helm, fire, bomb
//   reachOf          where the guns can sail
//   intercept        when and where a charge dropped from the guns can meet a submarine
//   learnFall        how fast charges sink, learnt from those in the water
//   trackMovers      velocities of weapons and pickups, measured over short windows
//   threats          the courses of the weapons that could meet the hull
//   collect          sailing under a pickup's path
//   steerClear       a course that no weapon meets, ending nearest the aim
//   launchAtBoss     nuclear bombs for a boss in view, or for a crowd in the wave
#include "game/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/object.h"
#include "engine/physics/collider.h"
#include "engine/platform.h"
#include "engine/runtime.h"
#include "engine/sprite.h"
#include "engine/ui.h"
#include "game/Battleship.h"
#include "game/CanvaScr.h"
#include "game/InvisiblEvent.h"
#include "game/NuclearBomb.h"
#include "game/OilDrum.h"
#include "game/Submarines.h"
#include "game/buffs.h"
#include "game/torpedo.h"

namespace game {

namespace {
constexpr float kFallBin = 0.05f;  // seconds per bin of the learnt sink table
// Until charges have been watched, they are taken to sink like a body under standard gravity
// with the charges' linear drag.
constexpr float kGravity = 9.81f;
constexpr float kAssumedDrag = 2.0f;
// How far ahead an interception is looked for, and in what steps (seconds).
constexpr float kLookAhead = 20.0f;
constexpr float kLookStep = 0.1f;
// A new target must promise to be reachable this much sooner to take over from the current one.
constexpr float kSwitchMargin = 2.0f;
// Close enough to the aim point to stop the helm (world units).
constexpr float kHelmSlack = 0.06f;
constexpr float kSpeedWindow = 0.3f;  // seconds of watching before a measured speed is trusted
// Weapons and pickups: how long a velocity is measured over, and how far ahead courses are
// followed, in what steps (seconds).
constexpr double kMoverWindow = 0.15;
constexpr float kThreatHorizon = 4.0f;
constexpr float kThreatStep = 0.05f;
// Room kept between the hull and a weapon's collider, and how far either way places are tried,
// world units.
constexpr float kClearance = 0.25f;
constexpr float kDepthClearance = 0.15f;  // below the hull: contacts come a little early
constexpr float kFarthestPlace = 20;
// A surfaced mine slows to a stop a little above the water before it goes.
constexpr float kMineRest = 0.5f;
// A pickup is sailed for once it meets the hull within this long of the ship getting there
// (seconds); the margin (world units) keeps the meeting point inside the hull as it drifts.
constexpr float kCollectLead = 1.0f;
constexpr float kCollectMargin = 0.2f;
// The routines of torpedoes and pickups step no sooner than this apart (seconds), by one frame's
// travel each.
constexpr float kMoverStepSeconds = 0.025f;
// A nuclear blast takes kBombDamage from the hull of every submarine within kBombBlastRadius;
// a bomb dropped without a boss goes off once it has sunk a little below the water. In the wave
// the autopilot spends one where it would sink kCrowdToBomb submarines at once (their centres
// kBlastMargin inside), keeping kBombsKeptForBoss for the boss.
constexpr int kBombDamage = 1000;
constexpr float kBombBlastY = -1.0f;
constexpr float kBombBlastRadius = 10;
constexpr float kBlastMargin = 0.5f;
constexpr int kCrowdToBomb = 6;
constexpr int kBombsKeptForBoss = 6;
// Seconds between two bombs: a blast grows over two seconds to a screen across, and two of them
// blended over each other make a frame too heavy.
constexpr double kBombSpacing = 2.1;  // two bosses of
                                      // 5,500 points side by side: six blasts

float assumedDrop(float seconds) {
  const float c = kAssumedDrag;
  return kGravity / c * seconds - kGravity / (c * c) * (1 - std::exp(-c * seconds));
}

void forEachObject(const std::vector<engine::GameObject*>& level,
                   const std::function<void(engine::GameObject&)>& visit) {
  for (engine::GameObject* object : level) {
    visit(*object);
    forEachObject(object->children(), visit);
  }
}

float halfLength(const engine::GameObject& submarine) {
  if (auto* box = submarine.getComponent<engine::BoxCollider2D>())
    return 0.5f * box->size.x * std::fabs(submarine.lossyScale().x);
  return 0.75f;
}

// The share of its nominal speed that a routine stepping every `waitSeconds` by one frame's
// travel makes good at frame time `frameTime`.
float stepShare(float frameTime, float waitSeconds) {
  if (frameTime <= 0) return 0.5f;
  return 1.0f / std::ceil(waitSeconds / frameTime - 1e-4f);
}

// Half extents of a collider's world bounds.
engine::Vec2 halfExtents(const engine::GameObject& object) {
  const engine::Vec3 scale = object.lossyScale();
  if (auto* box = object.getComponent<engine::BoxCollider2D>()) {
    const float w = 0.5f * box->size.x * std::fabs(scale.x);
    const float h = 0.5f * box->size.y * std::fabs(scale.y);
    const float turn = object.eulerAngles().z * engine::kDegreesToRadians;
    const float c = std::fabs(std::cos(turn)), s = std::fabs(std::sin(turn));
    return {c * w + s * h, s * w + c * h};
  }
  if (auto* circle = object.getComponent<engine::CircleCollider2D>()) {
    const float r = circle->radius * std::max(std::fabs(scale.x), std::fabs(scale.y));
    return {r, r};
  }
  return {0.2f, 0.2f};
}

float topOf(const engine::GameObject& submarine) {
  if (auto* box = submarine.getComponent<engine::BoxCollider2D>())
    return submarine.position().y + box->offset.y +
           0.5f * box->size.y * std::fabs(submarine.lossyScale().y);
  return submarine.position().y;
}
}  // namespace

Autopilot::Autopilot(std::uint64_t seed) : random_(seed) {}

void Autopilot::operator()(engine::Runtime& runtime) {
  if (!controller_) {  // a new scene: start afresh
    for (engine::GameObject* root : runtime.scene().roots())
      if (auto* found = root->getComponent<CanvaScr>()) controller_ = found;
    tracks_.clear();
    charges_.clear();
    movers_.clear();
    target_ = {};
  }
  CanvaScr* controller = controller_.get();
  if (!controller) return;
  pressControls(runtime);
  const double now = runtime.clock().timeExact();
  if (runtime.clock().deltaTime() > 0) frameTime_ = runtime.clock().deltaTime();
  learnFall(runtime, now);
  trackMovers(runtime, now);

  Battleship* ship = controller->batScr.get();
  engine::GameObject* group = controller->EnemysParentT.get();
  if (!CanvaScr::isRuning || !ship || ship->HP <= 0 || !group) return;
  trackSubmarines(*group, now);
  const Reach reach = reachOf(runtime, *ship);

  bool fire = false;
  Aim best{{}, reach.centre, 1e9f};
  Aim current{{}, reach.centre, 1e9f};
  for (engine::GameObject* submarine : group->children()) {
    auto* enemy = submarine->getComponent<Submarines>();
    if (!enemy || enemy->HP <= 0) continue;
    const float velocity = velocityOf(*submarine, enemy->speed, now);
    for (float x : reach.fireXs) fire = fire || wouldHit(*submarine, velocity, x, reach.fireY);
    const Aim aim = intercept(*submarine, velocity, reach, ship->moveSpeed);
    if (aim.seconds < best.seconds) best = aim;
    if (aim.submarine == target_) current = aim;
  }
  if (!current.submarine || best.seconds + kSwitchMargin < current.seconds) {
    if (best.submarine != target_) aimAlongHull_ = random_.range(-1.0f, 1.0f);
    target_ = best.submarine;
    current = best;
  }
  float wanted = reach.centre;
  if (engine::GameObject* submarine = target_.get())
    wanted = current.shipX + aimAlongHull_ * 0.4f * halfLength(*submarine);

  const engine::GameObject& shipObject = ship->object();
  const engine::Vec2 half = halfExtents(shipObject);
  const auto* box = shipObject.getComponent<engine::BoxCollider2D>();
  const engine::Vec2 offset = box ? box->offset : engine::Vec2{};
  const engine::Vec3 at = shipObject.transformPoint({offset.x, offset.y, 0});
  const Hull hull{at.x, at.y - half.y, at.y + half.y, half.x, reach.centre - at.x};
  wanted = collect(runtime, hull, reach, wanted, ship->moveSpeed);
  if (steersClear)
    wanted = steerClear(threats(runtime, hull), hull, reach, wanted, ship->moveSpeed);
  steer(*controller, *ship, wanted, reach.centre);
  if (fire) controller->Fireing();
  launchAtBoss(runtime, *controller, *ship, reach);
}

Autopilot::Reach Autopilot::reachOf(engine::Runtime& runtime, const Battleship& ship) const {
  Reach reach;
  for (engine::ObjectRef point : ship.FirePosTs)
    if (point) reach.fireXs.push_back(point->position().x);
  if (reach.fireXs.empty()) reach.fireXs.push_back(ship.FirePosT->position().x);
  for (float x : reach.fireXs) reach.centre += x;
  reach.centre /= static_cast<float>(reach.fireXs.size());
  reach.fireY = ship.FirePosT->position().y;

  for (engine::GameObject* root : runtime.scene().roots())
    if (auto* camera = root->getComponent<engine::Camera>()) {
      const engine::ScreenSize screen = runtime.platform().screenSize();
      const engine::Rect view = camera->view(screen.width, screen.height);
      reach.viewLeft = view.minX;
      reach.viewRight = view.maxX;
    }
  // The ship stops once an edge marker leaves the view, so the guns get no closer to that edge
  // than the marker stands beyond them.
  reach.left = reach.viewLeft;
  reach.right = reach.viewRight;
  for (engine::GameObject* marker : ship.object().children())
    if (auto* edge = marker->getComponent<InvisiblEvent>()) {
      const float beyond = marker->position().x - reach.centre;
      (edge->isRight ? reach.right : reach.left) =
          (edge->isRight ? reach.viewRight : reach.viewLeft) - beyond;
    }
  return reach;
}

Autopilot::Aim Autopilot::intercept(const engine::GameObject& submarine, float velocity,
                                    const Reach& reach, float shipSpeed) const {
  // The earliest moment at which the guns can stand where a charge dropped then meets it.
  const float sink = fallSeconds(reach.fireY - topOf(submarine));
  const float x0 = submarine.position().x;
  for (float wait = 0; wait <= kLookAhead; wait += kLookStep) {
    const float meet = x0 + velocity * (wait + sink);
    const bool gone =
        (velocity > 0 && meet > reach.viewRight) || (velocity < 0 && meet < reach.viewLeft);
    if (gone) break;
    if (meet < reach.left || meet > reach.right) continue;
    if (std::fabs(meet - reach.centre) > shipSpeed * wait + kHelmSlack) continue;
    return Aim{submarine.ref(), meet, wait};
  }
  return Aim{{}, reach.centre, 1e9f};
}

void Autopilot::pressControls(engine::Runtime& runtime) {
  // The guide's and the result panels' controls, pressed once they show, as a player would.
  std::vector<const engine::OperationBinding*> due;
  forEachObject(runtime.scene().roots(), [&](engine::GameObject& object) {
    if (!object.activeInHierarchy()) return;
    if (auto* button = object.getComponent<engine::Button>()) {
      const engine::OperationBinding& press = button->onClick;
      if (button->interactable && press.component == "CanvaScr" &&
          (press.method == "StartLevel" || press.method == "guidesDone"))
        due.push_back(&press);
    }
  });
  for (const engine::OperationBinding* press : due) press->call();
}

void Autopilot::learnFall(engine::Runtime& runtime, double now) {
  for (engine::GameObject* root : runtime.scene().roots()) {
    if (!root->getComponent<OilDrum>()) continue;
    const engine::ObjectRef ref = root->ref();
    const bool known = std::any_of(charges_.begin(), charges_.end(),
                                   [&](const Charge& c) { return c.charge == ref; });
    if (!known) charges_.push_back({ref, now, root->position().y});
  }
  std::erase_if(charges_, [](const Charge& c) { return !c.charge; });
  for (const Charge& c : charges_) {
    const int bin = static_cast<int>((now - c.dropped) / kFallBin);
    if (bin < 0 || bin >= kFallBins) continue;
    fallSum_[static_cast<std::size_t>(bin)] += c.fromY - c.charge->position().y;
    ++fallCount_[static_cast<std::size_t>(bin)];
  }
}

float Autopilot::fallSeconds(float depth) const {
  float previousDrop = 0;
  for (int bin = 0; bin < kFallBins; ++bin) {
    const float age = (static_cast<float>(bin) + 0.5f) * kFallBin;
    const auto i = static_cast<std::size_t>(bin);
    const float drop =
        fallCount_[i] >= 3 ? static_cast<float>(fallSum_[i] / fallCount_[i]) : assumedDrop(age);
    if (drop >= depth) {
      const float share = drop > previousDrop ? (depth - previousDrop) / (drop - previousDrop) : 1;
      return age - kFallBin + share * kFallBin;
    }
    previousDrop = std::max(previousDrop, drop);
  }
  return kFallBins * kFallBin;
}

void Autopilot::trackSubmarines(const engine::GameObject& group, double now) {
  std::erase_if(tracks_, [](const Track& t) { return !t.submarine; });
  for (engine::GameObject* submarine : group.children()) {
    const engine::ObjectRef ref = submarine->ref();
    const bool known = std::any_of(tracks_.begin(), tracks_.end(),
                                   [&](const Track& t) { return t.submarine == ref; });
    if (!known) tracks_.push_back({ref, now, submarine->position().x});
  }
}

float Autopilot::velocityOf(const engine::GameObject& submarine, float speed, double now) const {
  for (const Track& t : tracks_)
    if (t.submarine == submarine.ref() && now - t.firstSeen >= kSpeedWindow)
      return (submarine.position().x - t.firstX) / static_cast<float>(now - t.firstSeen);
  // Not watched long enough: a cruise step every 0.025 s of one frame's travel, at 60 frames.
  return speed * 0.5f;
}

bool Autopilot::wouldHit(const engine::GameObject& submarine, float velocity, float fireX,
                         float fireY) const {
  const float sink = fallSeconds(fireY - topOf(submarine));
  const float there = submarine.position().x + velocity * sink;
  return std::fabs(fireX - there) < 0.8f * halfLength(submarine);
}

void Autopilot::steer(CanvaScr& controller, const Battleship& ship, float wantedX, float gunsX) {
  const bool right = wantedX > gunsX + kHelmSlack;
  const bool left = wantedX < gunsX - kHelmSlack;
  // The ship's own helm flags tell what it holds: a release dropped while play stood still is
  // sent again.
  if (ship.isDisRight != right) controller.OnArrDisRight(right);
  if (ship.isDisLeft != left) controller.OnArrDisLeft(left);
}

void Autopilot::trackMovers(engine::Runtime& runtime, double now) {
  std::erase_if(movers_, [](const Mover& m) { return !m.object; });
  for (engine::GameObject* root : runtime.scene().roots()) {
    if (!root->getComponent<torpedo>() && !root->getComponent<buffs>()) continue;
    const engine::Vec2 here = root->position().xy();
    auto known = std::find_if(movers_.begin(), movers_.end(),
                              [&](const Mover& m) { return m.object == root->ref(); });
    if (known == movers_.end()) {
      movers_.push_back({root->ref(), now, here, {}, false});
    } else if (now - known->since >= kMoverWindow) {
      known->velocity = (here - known->from) * static_cast<float>(1 / (now - known->since));
      known->since = now;
      known->from = here;
      known->measured = true;
    }
  }
}

engine::Vec2 Autopilot::measuredVelocity(const engine::GameObject& object,
                                         engine::Vec2 modelled) const {
  for (const Mover& m : movers_)
    if (m.object == object.ref() && m.measured) return m.velocity;
  return modelled;
}

std::vector<Autopilot::Threat> Autopilot::threats(engine::Runtime& runtime,
                                                  const Hull& hull) const {
  std::vector<Threat> found;
  const float share = stepShare(frameTime_, kMoverStepSeconds);
  for (engine::GameObject* root : runtime.scene().roots()) {
    const auto* weapon = root->getComponent<torpedo>();
    // A nuclear torpedo's blast reaches the whole view: there is no steering clear of it.
    if (!weapon || weapon->isNuclear) continue;
    const engine::Vec2 at = root->position().xy();
    const engine::Vec2 velocity = measuredVelocity(*root, root->up() * (weapon->speed * share));
    const engine::Vec2 half = halfExtents(*root);
    if (at.y - half.y > hull.top && velocity.y >= 0) continue;  // passed, or surfaced beside it
    const float ceiling = weapon->isMine ? std::max(at.y, 0.0f) + kMineRest : 1e9f;
    found.push_back({at, velocity, half, ceiling});
  }
  return found;
}

float Autopilot::collect(engine::Runtime& runtime, const Hull& hull, const Reach& reach,
                         float wanted, float shipSpeed) const {
  const float share = stepShare(frameTime_, kMoverStepSeconds);
  float soonest = 1e9f;
  float place = wanted;
  for (engine::GameObject* root : runtime.scene().roots()) {
    const auto* pickup = root->getComponent<buffs>();
    if (!pickup) continue;
    const engine::Vec2 at = root->position().xy();
    const engine::Vec2 velocity =
        measuredVelocity(*root, engine::Vec2{pickup->moveX * 0.5f, 1} * share);
    if (velocity.y <= 0) continue;
    const float r = halfExtents(*root).y;
    const float enters = std::max(0.0f, (hull.bottom - (at.y + r)) / velocity.y);
    const float leaves = (hull.top - (at.y - r)) / velocity.y;
    if (leaves <= 0 || enters >= soonest) continue;
    // Where the guns' centre may be for the hull to meet it as it comes up.
    const float meet = at.x + velocity.x * enters + hull.gunsOffset;
    const float reachable = hull.halfWidth + r - kCollectMargin;
    const float lo = std::max(meet - reachable, reach.left);
    const float hi = std::min(meet + reachable, reach.right);
    if (lo > hi) continue;
    const float travel = std::max({0.0f, lo - reach.centre, reach.centre - hi}) / shipSpeed;
    if (travel > leaves || enters - travel > kCollectLead) continue;
    soonest = enters;
    place = std::clamp(wanted, lo, hi);
  }
  return place;
}

float Autopilot::steerClear(const std::vector<Threat>& threats, const Hull& hull,
                            const Reach& reach, float wanted, float shipSpeed) const {
  if (threats.empty() || shipSpeed <= 0) return wanted;
  // A grid of time steps by places (guns' centre), one step's sailing apart: a cell is hit when
  // a weapon meets the hull there then. The ship keeps to a course through cells that are not,
  // moving one place or none per step, for as long as one lasts, ending nearest the aim.
  // Within the reach, and no further than a view's width either way when no view bounds it.
  const float cell = shipSpeed * kThreatStep;
  const float left = std::max(reach.left, reach.centre - kFarthestPlace);
  const float right = std::min(reach.right, reach.centre + kFarthestPlace);
  const int below = static_cast<int>(std::floor((reach.centre - left) / cell));
  const int above = static_cast<int>(std::floor((right - reach.centre) / cell));
  const int places = std::max(0, below) + std::max(0, above) + 1;
  const int here = std::max(0, below);
  const int steps = static_cast<int>(kThreatHorizon / kThreatStep);
  std::vector<std::uint8_t> hit(static_cast<std::size_t>(places * (steps + 1)), 0);
  auto at = [&](int step, int place) { return static_cast<std::size_t>(step * places + place); };
  for (const Threat& threat : threats)
    for (int step = 0; step <= steps; ++step) {
      const float t = static_cast<float>(step) * kThreatStep;
      const float y = std::min(threat.at.y + threat.velocity.y * t, threat.ceiling);
      if (y - threat.half.y > hull.top && threat.velocity.y >= 0) break;
      if (y + threat.half.y + kDepthClearance < hull.bottom || y - threat.half.y > hull.top)
        continue;
      // Guns' centres whose hull the weapon overlaps.
      const float x = threat.at.x + threat.velocity.x * t + hull.gunsOffset;
      const float reachOf = hull.halfWidth + threat.half.x + kClearance;
      const int from =
          std::max(0, static_cast<int>(std::ceil((x - reachOf - reach.centre) / cell)) + here);
      const int to = std::min(
          places - 1, static_cast<int>(std::floor((x + reachOf - reach.centre) / cell)) + here);
      for (int p = from; p <= to; ++p) hit[at(step, p)] = 1;
    }
  // came[step][place]: the place one step before on a clear course, or -1 when none reaches it.
  std::vector<int> came(hit.size(), -1);
  const int goal = std::clamp(static_cast<int>(std::lround((wanted - reach.centre) / cell)) + here,
                              0, places - 1);
  came[at(0, here)] = here;
  int last = 0;
  for (int step = 1; step <= steps; ++step) {
    bool any = false;
    for (int p = 0; p < places; ++p) {
      if (hit[at(step, p)]) continue;
      // Of the places it can come from, the one nearest the aim.
      int best = -1;
      for (int q = std::max(0, p - 1); q <= std::min(places - 1, p + 1); ++q)
        if (came[at(step - 1, q)] >= 0 && (best < 0 || std::abs(q - goal) < std::abs(best - goal)))
          best = q;
      if (best < 0) continue;
      came[at(step, p)] = best;
      any = true;
    }
    if (!any) break;
    last = step;
  }
  if (last == 0) return wanted;  // nowhere clear even one step ahead
  // Sailing straight for a place and staying there: clear for as long as the best course lasts?
  auto straight = [&](int end) {
    for (int step = 1, p = here; step <= last; ++step) {
      p += (end > p) - (end < p);
      if (hit[at(step, p)]) return false;
    }
    return true;
  };
  auto place = [&](int p) { return reach.centre + static_cast<float>(p - here) * cell; };
  int end = -1;
  for (int p = 0; p < places; ++p)
    if (came[at(last, p)] >= 0 && straight(p) &&
        (end < 0 || std::abs(p - goal) < std::abs(end - goal)))
      end = p;
  if (end == goal) return wanted;
  if (end >= 0) return place(end);
  // Only a winding course is clear: its first step.
  for (int p = 0; p < places; ++p)
    if (came[at(last, p)] >= 0 && (end < 0 || std::abs(p - goal) < std::abs(end - goal))) end = p;
  int p = end;
  for (int step = last; step > 1; --step) p = came[at(step, p)];
  if (p == here) return reach.centre;
  return place(here + 2 * (p - here));
}

void Autopilot::launchAtBoss(engine::Runtime& runtime, CanvaScr& controller, const Battleship& ship,
                             const Reach& reach) {
  if (controller.NuclearBombAmount < 1) return;
  const double now = runtime.clock().timeExact();
  auto launch = [&](double at) {
    controller.FireNuclearBomb();
    lastBomb_ = at;
  };
  int flying = 0;
  for (engine::GameObject* root : runtime.scene().roots())
    flying += root->getComponent<NuclearBomb>() != nullptr;
  if (const engine::GameObject* boss = ship.AdvBossT.get()) {
    // Once it is in view, so that the blast also catches what sails around it. With bombs to
    // spare, as many in the air as its hull needs, since every second of a boss at sea brings
    // more torpedoes; with few, one at a time, so that none goes off over a sunk boss.
    const float x = boss->position().x;
    if (x < reach.viewLeft || x > reach.viewRight) return;
    const auto* enemy = boss->getComponent<Submarines>();
    int wanted = 1;
    if (enemy && controller.NuclearBombAmount > kBombsKeptForBoss)
      wanted = (std::max(0, enemy->HP) + kBombDamage - 1) / kBombDamage;
    if (flying < wanted && now - lastBomb_ >= kBombSpacing) launch(now);
    return;
  }
  if (flying > 0 || now - lastBomb_ < kBombSpacing ||
      controller.NuclearBombAmount <= kBombsKeptForBoss)
    return;
  const engine::GameObject* group = controller.EnemysParentT.get();
  if (!group) return;
  const engine::Vec2 blast{reach.centre, kBombBlastY};
  int caught = 0;
  for (const engine::GameObject* submarine : group->children()) {
    const auto* enemy = submarine->getComponent<Submarines>();
    const engine::Vec2 at = submarine->position().xy();
    if (!enemy || enemy->HP <= 0 || enemy->HP > kBombDamage || at.x < reach.viewLeft ||
        at.x > reach.viewRight)
      continue;
    caught += (at - blast).length() + kBlastMargin < kBombBlastRadius;
  }
  if (caught >= kCrowdToBomb) launch(now);
}

}  // namespace game
