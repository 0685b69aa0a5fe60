#pragma once

#include "classes/Object.h"
#include <string>
#include <vector>

// A component belongs to its owner and dies with it. While a form applies its
// description its components are loading; Loaded runs once that is done.
class TComponent : public TObject {
public:
    explicit TComponent(TComponent* owner);
    ~TComponent() override;

    TComponent* Owner() const { return owner_; }
    int ComponentCount() const { return static_cast<int>(components_.size()); }
    TComponent* Components(int index) const { return components_.at(index); }

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }
    int Tag() const { return tag_; }
    void SetTag(int tag) { tag_ = tag; }

    bool IsLoading() const { return loading_; }
    bool IsDestroying() const { return destroying_; }

    // Marks this component and those it owns as being loaded from a description.
    void BeginLoading();
    // Ends loading of every owned component, then of this one, calling Loaded on each.
    void EndLoading();

    // Asks to hear, through Notification, when this component is destroyed.
    void FreeNotification(TComponent* listener);
    void RemoveFreeNotification(TComponent* listener);

protected:
    // Marks this component and all it owns as going away, so they raise no events.
    void Destroying();
    // Frees every component this one owns, the last made first.
    void DestroyComponents();
    virtual void Loaded();
    virtual void Notification(TComponent* component);

private:
    void InsertComponent(TComponent* component);
    void RemoveComponent(TComponent* component);

    TComponent* owner_;
    std::vector<TComponent*> components_;
    std::vector<TComponent*> listeners_;
    std::string name_;
    int tag_ = 0;
    bool loading_ = false;
    bool destroying_ = false;
};
