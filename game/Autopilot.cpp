#include "game/Autopilot.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "engine/collider.h"
#include "engine/object.h"
#include "engine/platform.h"
#include "engine/runtime.h"
#include "engine/sprite.h"
#include "engine/ui.h"
#include "game/Battleship.h"
#include "game/CanvaScr.h"
#include "game/InvisiblEvent.h"
#include "game/OilDrum.h"
#include "game/Submarines.h"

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
    target_ = {};
  }
  CanvaScr* controller = controller_.get();
  if (!controller) return;
  pressControls(runtime);
  const double now = runtime.clock().timeExact();
  learnFall(runtime, now);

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
  steer(*controller, *ship, wanted, reach.centre);
  if (fire) controller->Fireing();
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

}  // namespace game
