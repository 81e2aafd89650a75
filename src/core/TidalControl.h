#pragma once

#include "Accessibility.h"

#include <QString>
#include <QStringList>

#include <chrono>

// Drives the TIDAL desktop app through its own "Playback" menu, over the desktop's
// accessibility service: this reaches TIDAL whether or not it is in front and whether or
// not it is the desktop's current now-playing application. No instances, no state.
class TidalControl {
public:
    TidalControl() = delete;

    enum class Command { playPause, next, previous, shuffle, repeatMode };

    static const QString bundleID;
    static const QString playbackMenuTitle;

    // The menu item titles that carry out a command; an item with any of them matches.
    static const QStringList& titles(Command command);

    // Whether Vellum may press other applications' menu items. Never prompts.
    static bool hasAccessibility();
    // Asks for the permission when it is missing; answers whether it was granted already.
    static bool promptForAccessibility();

    // Fire-and-forget, from the main thread: when TIDAL runs and the permission is
    // granted, walks TIDAL's menu on a pool thread and presses the command's item.
    // Without the permission, asks for it and drops the command.
    static void perform(Command command);

    // Waits until the walks started so far have ended, at most `timeout`; whether they
    // did. For tests and an orderly shutdown.
    static bool waitForWalks(std::chrono::milliseconds timeout);

    // The menu walk itself, on the calling thread: finds TIDAL's "Playback" menu in the
    // menu bar of the application element and presses the first item, in menu order,
    // whose title is one of the command's titles.
    static void pressMenuItem(const Accessibility::ElementRef& application, Command command);

private:
    // The element's "AXChildren" when it is a list, else the empty list. Entries are
    // taken as they come: one that is not an element has no title and no children.
    static Accessibility::Value::List children(const Accessibility::Element& element);
    // The element's "AXTitle" when it is a string, else the empty title.
    static QString title(const Accessibility::Element& element);
    static Accessibility::Element* elementOf(const Accessibility::Value& value);
};
