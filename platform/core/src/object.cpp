/*
 * Keeps the transform tree and derives world-space values and effective activity from it on
 * demand. Only local values are stored, so moving a parent moves its subtree without updating the
 * children. Changes of parent or active flag compare effective activity before and after, and tell
 * the world only when it differs.
 */
#include "pp/core/object.h"

#include <algorithm>

#include "pp/core/behaviour.h"
#include "pp/core/world.h"

namespace pp {

// ----- Transform ----------------------------------------------------------------------

Transform* Transform::GetChild(int i) const {
  if (i < 0 || i >= static_cast<int>(children_.size())) return nullptr;
  return children_[static_cast<size_t>(i)];
}

Transform* Transform::Find(std::string_view childName) const {
  for (Transform* c : children_)
    if (c->object().name() == childName) return c;
  return nullptr;
}

bool Transform::IsChildOf(const Transform& other) const {
  // The walk starts at this transform itself, so it counts as its own child; SetParent relies on
  // that to refuse self-parenting.
  for (const Transform* t = this; t; t = t->parent_)
    if (t == &other) return true;
  return false;
}

void Transform::SetParent(Transform* parent, bool keepWorld) {
  if (parent == parent_) return;
  if (parent && parent->IsChildOf(*this)) return;  // would make a cycle
  // World values and activity must be read before relinking, since they are computed through the
  // old parent.
  const Vec3 wp = position();
  const Quat wr = rotation();
  const Vec3 ws = lossyScale();
  const bool wasActive = owner_.activeInHierarchy();
  if (parent_) std::erase(parent_->children_, this);
  parent_ = parent;
  if (parent_) parent_->children_.push_back(this);
  if (keepWorld) {
    SetPosition(wp);
    SetRotation(wr);
    const Vec3 ps = parent_ ? parent_->lossyScale() : Vec3::One();
    // Divides out the new parent's scale: world 6 under a parent of 2 stores 3. An axis where the
    // parent is zero keeps the world value instead of dividing by zero.
    localScale_ = {ps.x != 0 ? ws.x / ps.x : ws.x, ps.y != 0 ? ws.y / ps.y : ws.y, ps.z != 0 ? ws.z / ps.z : ws.z};
  }
  owner_.PropagateActive(wasActive);
}

int Transform::GetSiblingIndex() const {
  if (!parent_) return 0;
  auto it = std::find(parent_->children_.begin(), parent_->children_.end(), this);
  return static_cast<int>(it - parent_->children_.begin());
}

void Transform::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& v = parent_->children_;
  std::erase(v, this);
  // Clamped after removal, so the index refers to the remaining siblings: among three, index 9
  // becomes 2, the last place.
  index = std::clamp(index, 0, static_cast<int>(v.size()));
  v.insert(v.begin() + index, this);
}

Mat4 Transform::localToWorldMatrix() const {
  const Mat4 local = Mat4::TRS(localPosition_, localRotation_, localScale_);
  return parent_ ? parent_->localToWorldMatrix() * local : local;
}

Vec3 Transform::position() const {
  return parent_ ? parent_->localToWorldMatrix().MultiplyPoint3x4(localPosition_) : localPosition_;
}

Quat Transform::rotation() const { return parent_ ? parent_->rotation() * localRotation_ : localRotation_; }

Vec3 Transform::lossyScale() const {
  return parent_ ? Vec3::Scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::SetPosition(Vec3 p) {
  // The parent must already be the intended one, because the point is converted into its local
  // space.
  localPosition_ = parent_ ? parent_->worldToLocalMatrix().MultiplyPoint3x4(p) : p;
}

void Transform::SetRotation(Quat r) { localRotation_ = parent_ ? parent_->rotation().Inverse() * r : r; }

// ----- Object -------------------------------------------------------------------------

Object::Object(World& world, std::string name)
    : world_(world), id_(world.nextObjectId_++), name_(std::move(name)), transform_(*this) {}

Object::~Object() = default;

bool Object::activeInHierarchy() const {
  for (const Transform* t = &transform_; t; t = t->parent_)
    if (!t->owner_.activeSelf_) return false;
  return true;
}

bool Object::persistent() const {
  for (const Transform* t = &transform_; t; t = t->parent_)
    if (t->owner_.persistent_) return true;
  return false;
}

void Object::SetActive(bool active) {
  if (active == activeSelf_) return;
  const bool wasActive = activeInHierarchy();
  activeSelf_ = active;
  PropagateActive(wasActive);
}

void Object::PropagateActive(bool wasActive) {
  const bool now = activeInHierarchy();
  // Toggling an object under an inactive parent changes nothing effective, so the world is not
  // told.
  if (now != wasActive) world_.OnObjectActivationChanged(*this, now);
}

void Object::Destroy() { world_.Destroy(*this); }

void Object::Attach(std::unique_ptr<Component> c) {
  // The owner is set and the component stored before the world is notified, so that call can
  // already reach its object.
  c->object_ = this;
  Component& ref = *c;
  components_.push_back(std::move(c));
  world_.OnComponentAttached(ref);
}

}  // namespace pp
