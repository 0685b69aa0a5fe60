#pragma once

#include <functional>

// Runs the function when this thread next handles its messages, as if a
// user had acted then: inside a long command that lets messages through.
void PostCall(std::function<void()> call);

// Runs the call once, the first time this thread handles its messages after
// the condition holds (asked every few milliseconds): to act as a user would
// in the middle of something that only lets messages in. A call still
// waiting when this goes is dropped.
class CallWhen {
public:
    CallWhen(std::function<bool()> condition, std::function<void()> call);
    CallWhen(const CallWhen&) = delete;
    CallWhen& operator=(const CallWhen&) = delete;
    ~CallWhen();

    bool Called() const { return called_; }
    // Asks the condition; runs the call when it holds.
    void Ask();

private:
    std::function<bool()> condition_;
    std::function<void()> call_;
    bool called_ = false;
};
