/*
 * Keeps the tree of owners and the links through which components learn of each other's end. A
 * component enters its owner's list when made and leaves it when destroyed. Destruction marks the
 * whole subtree first, then tells the listeners, then deletes the owned components.
 */
#include "classes/Component.h"
#include <algorithm>

namespace {
void Erase(std::vector<TComponent*>& list, TComponent* item) {
    list.erase(std::remove(list.begin(), list.end(), item), list.end());
}
} // namespace

TComponent::TComponent(TComponent* owner) : owner_(owner) {
    if (owner_) {
        owner_->InsertComponent(this);
        loading_ = owner_->IsLoading();
    }
}

TComponent::~TComponent() {
    Destroying();
    // Walks a copy, as a Notification may change listeners_ on the way.
    for (TComponent* listener : std::vector<TComponent*>(listeners_)) {
        listener->Notification(this);
        Erase(listener->listeners_, this);
    }
    DestroyComponents();
    if (owner_)
        owner_->RemoveComponent(this);
}

void TComponent::Destroying() {
    destroying_ = true;
    for (TComponent* component : components_)
        component->Destroying();
}

void TComponent::DestroyComponents() {
    // Each destructor takes its component out of components_, which is what ends the loop.
    while (!components_.empty())
        delete components_.back();
}

void TComponent::BeginLoading() {
    loading_ = true;
    for (TComponent* component : components_)
        component->BeginLoading();
}

void TComponent::EndLoading() {
    // Walks a copy, since a Loaded override may make or free components.
    for (TComponent* component : std::vector<TComponent*>(components_))
        component->EndLoading();
    if (loading_)
        Loaded();
}

void TComponent::Loaded() {
    loading_ = false;
}

void TComponent::FreeNotification(TComponent* listener) {
    if (!listener || listener == this)
        return;
    if (std::find(listeners_.begin(), listeners_.end(), listener) == listeners_.end()) {
        listeners_.push_back(listener);
        // The link is held on both sides, so whichever dies first can remove itself from the
        // other.
        listener->listeners_.push_back(this);
    }
}

void TComponent::RemoveFreeNotification(TComponent* listener) {
    Erase(listeners_, listener);
    if (listener)
        Erase(listener->listeners_, this);
}

void TComponent::Notification(TComponent*) {}

void TComponent::InsertComponent(TComponent* component) {
    components_.push_back(component);
}

void TComponent::RemoveComponent(TComponent* component) {
    Erase(components_, component);
}
