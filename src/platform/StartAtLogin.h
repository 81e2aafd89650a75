#pragma once

// Whether the desktop starts Vellum with the user's session, and the switch for it.
// Main thread; both calls touch only a small file of the user's own.
class StartAtLogin {
public:
    virtual ~StartAtLogin() = default;

    virtual bool isOn() const = 0;
    // Turns it on or off. False when it could not be changed, which is said once on
    // standard error; the state is then what it was.
    virtual bool setOn(bool on) = 0;
};
