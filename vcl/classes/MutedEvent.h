#pragma once

#include <utility>

// Sets an event to none for a scope and gives it its handler back on every
// way out, errors included.
template <class Event> class TMutedEvent {
public:
    explicit TMutedEvent(Event& event) : event_(event), saved_(std::exchange(event, nullptr)) {}
    TMutedEvent(const TMutedEvent&) = delete;
    TMutedEvent& operator=(const TMutedEvent&) = delete;
    ~TMutedEvent() { event_ = std::move(saved_); }

private:
    Event& event_;
    Event saved_;
};
