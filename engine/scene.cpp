/*
 * Keeps the objects of a scene in numbered slots and takes them from creation through start and
 * update to removal. Components that become live are queued for start and listed for update, and
 * startAndUpdate works through both. Removal has two halves: requests only add handles to lists,
 * and flushRemovals later runs the callbacks, drops the components from the queues and frees the
 * slots last. Copies are built detached in two passes, joined to the tree, placed and only then
 * activated.
 */
#include "engine/scene.h"

#include <algorithm>
#include <cassert>

#include "engine/object.h"
#include "engine/registry.h"
#include "engine/runtime.h"

namespace engine {

Scene::Scene(Runtime& runtime) : runtime_(runtime), cloneMap_(std::make_unique<CloneMap>()) {}

Scene::~Scene() {
  clear();
}

GameObject& Scene::createObject(std::string name, bool asTemplate) {
  std::uint32_t index;
  if (!freeSlots_.empty()) {
    index = freeSlots_.back();
    freeSlots_.pop_back();
  } else {
    index = static_cast<std::uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& slot = slots_[index];
  slot.object =
      std::make_unique<GameObject>(*this, ObjectRef(this, index, slot.generation), std::move(name));
  GameObject& object = *slot.object;
  ++liveObjects_;
  object.isTemplate_ = true;  // built detached; a live object joins the scene below
  if (!asTemplate) {
    object.isTemplate_ = false;
    linkRoot(object);
    object.refreshActive(true);
  }
  return object;
}

// Compares the generation as well as the index: when slot 5 is freed its generation goes from 1 to
// 2, so a handle (5, 1) yields nullptr even if a new object sits there.
GameObject* Scene::resolve(std::uint32_t index, std::uint32_t generation) const {
  if (index >= slots_.size()) return nullptr;
  const Slot& slot = slots_[index];
  return slot.generation == generation ? slot.object.get() : nullptr;
}

void Scene::forEachInHierarchy(const std::vector<GameObject*>& level,
                               const std::function<bool(GameObject&)>& visit) const {
  for (GameObject* object : level) {
    if (!visit(*object)) return;
    forEachInHierarchy(object->children(), visit);
  }
}

GameObject* Scene::findWithTag(std::string_view tag) const {
  GameObject* found = nullptr;
  forEachInHierarchy(roots(), [&](GameObject& o) {
    if (o.activeInHierarchy() && o.tag() == tag) found = &o;
    return found == nullptr;
  });
  return found;
}

std::vector<GameObject*> Scene::findAllWithTag(std::string_view tag) const {
  std::vector<GameObject*> found;
  forEachInHierarchy(roots(), [&](GameObject& o) {
    if (o.activeInHierarchy() && o.tag() == tag) found.push_back(&o);
    return true;
  });
  return found;
}

GameObject* Scene::findByName(std::string_view name) const {
  GameObject* found = nullptr;
  forEachInHierarchy(roots(), [&](GameObject& o) {
    if (o.name() == name) found = &o;
    return found == nullptr;
  });
  return found;
}

// Takes one name off the path per turn: "A/B/C" looks for A among the roots, then B among A's
// children, then C. The first match on a level is final, so with two roots named A only the first
// one's children are searched. An empty path gives nullptr.
GameObject* Scene::findByPath(std::string_view path) const {
  const std::vector<GameObject*>* level = &roots();
  GameObject* node = nullptr;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    node = nullptr;
    for (GameObject* candidate : *level)
      if (candidate->name() == name) {
        node = candidate;
        break;
      }
    if (!node) return nullptr;
    level = &node->children();
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
  }
  return node;
}

void Scene::addTemplate(std::string name, GameObject& root) {
  templates_.emplace_back(std::move(name), &root);
}

GameObject* Scene::findTemplate(std::string_view name) const {
  for (const auto& [templateName, root] : templates_)
    if (templateName == name) return root;
  return nullptr;
}

std::string Scene::templateName(const GameObject& root) const {
  for (const auto& [name, object] : templates_)
    if (object == &root) return name;
  return {};
}

// First pass of a copy: builds the objects and components of the whole tree, detached, and records
// each original with its copy in the map. Of a component only the enabled flag is copied yet.
// Components and children keep the order of the original, which copyFields relies on to pair them
// by index.
GameObject& Scene::cloneTree(const GameObject& original, CloneMap& map) {
  GameObject& copy = createObject(original.name(), true);
  copy.tag_ = original.tag_;
  copy.layer_ = original.layer_;
  copy.activeSelf_ = original.activeSelf_;
  copy.localPosition_ = original.localPosition_;
  copy.localEuler_ = original.localEuler_;
  copy.localScale_ = original.localScale_;
  map.add(&original, &copy);
  copy.components_.reserve(original.components_.size());
  for (const auto& component : original.components_) {
    Component& c = copy.adopt(component->classInfo().create(), component->classInfo());
    c.enabled_ = component->enabled_;
    map.add(component.get(), &c);
  }
  for (GameObject* child : original.children_.objects()) {
    GameObject& childCopy = cloneTree(*child, map);
    childCopy.parent_ = &copy;
    copy.children_.add(childCopy);
  }
  return copy;
}

namespace {

// Second pass, run once the map knows the whole tree: a field of the first child may refer to the
// second, whose copy did not exist when the first was made. Both trees must have the same shape,
// as components and children are matched by position.
void copyFields(const GameObject& original, GameObject& copy, const CloneMap& map) {
  for (std::size_t i = 0; i < original.components().size(); ++i) {
    const Component& from = *original.components()[i];
    Component& to = *copy.components()[i];
    for (const auto& field : from.classInfo().fields) field->copy(from, to, map);
  }
  for (int i = 0; i < original.childCount(); ++i)
    copyFields(*original.child(i), *copy.child(i), map);
}
}  // namespace

GameObject& Scene::instantiate(const GameObject& original, Vec3 worldPosition, Vec3 worldEuler,
                               GameObject* parent) {
  CloneMap& map = *cloneMap_;
  map.clear();
  GameObject& copy = cloneTree(original, map);
  copyFields(original, copy, map);
  // Joined to its parent before it is placed, since the position and rotation are world values and
  // depend on the parent. Activation comes last, so that awake and onEnable already see the copied
  // fields and the given place.
  attachBuilt(copy, parent);
  copy.setPosition(worldPosition);
  copy.setEulerAngles(worldEuler);
  activateBuilt(copy);
  return copy;
}

void Scene::attachBuilt(GameObject& root, GameObject* parent) {
  std::function<void(GameObject&)> join = [&](GameObject& o) {
    o.isTemplate_ = false;
    for (GameObject* c : o.children_.objects()) join(*c);
  };
  join(root);
  if (parent) {
    root.parent_ = parent;
    parent->children_.add(root);
  } else {
    linkRoot(root);
  }
}

void Scene::activateBuilt(GameObject& root) {
  root.refreshActive(root.parent_ ? root.parent_->activeInHierarchy_ : true);
}

// A delay of zero or less queues the object for the coming flushRemovals. A longer one is kept
// with its due time on the chosen clock and does not set removalAsked_, so a later request without
// delay can still remove the object sooner; the delayed entry's handle then reads as empty.
void Scene::destroy(ObjectRef object, float delaySeconds, TimeBase base) {
  if (!object) return;
  if (delaySeconds > 0) {
    delayedRemovals_.push_back({object, {}, runtime_.clock().now(base) + delaySeconds, base});
    return;
  }
  // Asked once is enough: a trigger told of a whole crowd in one step asks once per contact.
  GameObject& target = *object.get();
  if (target.removalAsked_) return;
  target.removalAsked_ = true;
  pendingRemovals_.push_back(object);
}

void Scene::destroyComponent(ComponentRef component, float delaySeconds) {
  if (!component.get()) return;
  if (delaySeconds > 0)
    delayedRemovals_.push_back({{}, component, runtime_.clock().timeExact() + delaySeconds});
  else
    pendingComponentRemovals_.push_back(component);
}

// May run several times for one component. One toggled before its start can be queued twice, and
// startAndUpdate skips the second entry through started_. In the update list inUpdateList_
// prevents a second entry; a component that is off keeps its place and is passed over.
void Scene::componentBecameLive(Component& component) {
  runtime_.visibility().hierarchyChanged();
  if (!component.started_) startQueue_.push_back(&component);
  if (component.classInfo().hasUpdate && !component.inUpdateList_) {
    component.inUpdateList_ = true;
    updatables_.push_back(&component);
  }
}

void Scene::linkRoot(GameObject& object) {
  roots_.add(object);
  runtime_.visibility().hierarchyChanged();
}

void Scene::unlinkRoot(GameObject& object) {
  roots_.remove(object);
  runtime_.visibility().hierarchyChanged();
}

void Scene::startAndUpdate() {
  // In place, so that a frame of new objects allocates nothing here: starts queued by starts
  // join the end of the queue and run in this pass, after those queued before them.
  for (std::size_t i = 0; i < startQueue_.size(); ++i) {
    Component* c = startQueue_[i];
    // One that is not live now starts when it next becomes live (it is queued again then).
    if (c->started_ || !c->live_) continue;
    // Set before the call, so that a start which switches its own component off and on does not
    // queue it again.
    c->started_ = true;
    c->start();
  }
  startQueue_.clear();
  // Components that become live during the updates wait for the next frame's start.
  const std::size_t count = updatables_.size();
  for (std::size_t i = 0; i < count; ++i) {
    Component* c = updatables_[i];
    if (c->live_ && c->started_) c->update();
  }
}

void Scene::flushRemovals() {
  const GameClock& clock = runtime_.clock();
  for (auto& delayed : delayedRemovals_) {
    if (delayed.dueTime > clock.now(delayed.base) + kTimeSlack) continue;
    if (delayed.object) pendingRemovals_.push_back(delayed.object);
    if (delayed.component.get()) pendingComponentRemovals_.push_back(delayed.component);
    delayed.dueTime = -1;
  }
  std::erase_if(delayedRemovals_, [](const DelayedRemoval& d) { return d.dueTime < 0; });

  // onDestroy may remove more; those go in the same end of frame.
  // In rounds of the objects, then the components, asked for until then. The lists are read in
  // place, so that a frame of removals allocates nothing here (and a scene cleared meanwhile
  // empties them).
  bool removedAny = false;
  std::size_t objectsDone = 0, componentsDone = 0;
  while (objectsDone < pendingRemovals_.size() ||
         componentsDone < pendingComponentRemovals_.size()) {
    // The end is fixed for the round, so requests made by callbacks wait for the next one. With
    // two objects and one component listed, an object asked for by the first onDestroy goes after
    // the component.
    for (const std::size_t end = pendingRemovals_.size();
         objectsDone < end && objectsDone < pendingRemovals_.size(); ++objectsDone)
      if (GameObject* object = pendingRemovals_[objectsDone].get();
          object && !object->removalPending_) {
        removeNow(*object);
        removedAny = true;
      }
    for (const std::size_t end = pendingComponentRemovals_.size();
         componentsDone < end && componentsDone < pendingComponentRemovals_.size();
         ++componentsDone)
      if (Component* component = pendingComponentRemovals_[componentsDone].get()) {
        removeComponentNow(*component);
        removedAny = true;
      }
  }
  pendingRemovals_.clear();
  pendingComponentRemovals_.clear();
  if (!removedAny) return;
  // The test reads the components themselves, so both lists are purged before any component is
  // freed.
  auto gone = [](Component* comp) { return comp->removalPending_; };
  std::erase_if(updatables_, gone);
  std::erase_if(startQueue_, gone);
  // Free what was marked, now that no list points at it.
  for (GameObject* object : touched_)
    std::erase_if(object->components_,
                  [](const std::unique_ptr<Component>& comp) { return comp->removalPending_; });
  // Comes after the touched objects: one object can be in both lists, and freeing it first would
  // leave touched_ with a dangling pointer. The raised generation makes old handles to the slot
  // read as empty.
  for (GameObject* object : doomed_) {
    const std::uint32_t index = object->ref().index();
    slots_[index].object.reset();
    ++slots_[index].generation;
    freeSlots_.push_back(index);
    --liveObjects_;
  }
  touched_.clear();
  doomed_.clear();
}

// Ends the subtree but frees nothing: the objects go to doomed_ and stay readable until
// flushRemovals or clear frees them.
void Scene::removeNow(GameObject& object) {
  // Switch the subtree off (onDisable, routines end), then onDestroy, then detach.
  object.activeSelf_ = false;
  object.refreshActive(false);
  std::function<void(GameObject&)> mark = [&](GameObject& o) {
    o.removalPending_ = true;
    doomed_.push_back(&o);
    for (auto& c : o.components_) {
      runtime_.routines().stopAll(*c);
      // A component that never awoke gets no onDestroy, and one already removed by itself is not
      // told twice.
      if (c->awoken_ && !c->removalPending_) c->onDestroy();
      c->removalPending_ = true;
    }
    // By index, read anew: an onDestroy may move a child away, which leaves a gap.
    for (std::size_t i = 0; i < o.children_.objects().size(); ++i) mark(*o.children_.objects()[i]);
  };
  mark(object);
  if (object.parent_)
    object.parent_->children_.remove(object);
  else if (!object.isTemplate_)
    unlinkRoot(object);
  object.parent_ = nullptr;
  runtime_.visibility().hierarchyChanged();
}

// The component stays in its object until flushRemovals, which gets to that object through
// touched_. live_ is cleared before onDisable runs, so the callback already sees the component as
// off.
void Scene::removeComponentNow(Component& component) {
  if (component.removalPending_) return;
  runtime_.routines().stopAll(component);
  if (component.live_) {
    component.live_ = false;
    runtime_.visibility().hierarchyChanged();
    component.onDisable();
  }
  if (component.awoken_) component.onDestroy();
  component.removalPending_ = true;
  touched_.push_back(&component.object());
}

void Scene::clear() {
  // Goes over a copy of the list, because removeNow takes each root out of the original while this
  // loop runs.
  for (GameObject* root : std::vector<GameObject*>(roots())) removeNow(*root);
  roots_.clear();
  runtime_.visibility().hierarchyChanged();
  for (auto& [name, root] : templates_) removeNow(*root);
  templates_.clear();
  pendingRemovals_.clear();
  pendingComponentRemovals_.clear();
  delayedRemovals_.clear();
  startQueue_.clear();
  updatables_.clear();
  touched_.clear();
  doomed_.clear();
  roots_.clear();  // before the objects are freed: it lets them know they are off the list
  // Objects built detached and never joined (a failed load) go too.
  for (std::uint32_t index = 0; index < slots_.size(); ++index) {
    Slot& slot = slots_[index];
    if (!slot.object) continue;
    for (auto& c : slot.object->components_) runtime_.routines().stopAll(*c);
    slot.object.reset();
    // Raised here too, so that handles kept from the old scene do not reach an object of the next
    // one in the same slot.
    ++slot.generation;
    freeSlots_.push_back(index);
  }
  liveObjects_ = 0;
}

}  // namespace engine
