#pragma once

#include <xcb/xcb.h>

#include <cstdlib>
#include <memory>

// What every user of a raw xcb connection needs: replies and events freed as xcb wants,
// a screen's root window, and atoms by name.
namespace Xcb {

struct FreeDeleter {
    void operator()(void* pointer) const { std::free(pointer); }
};
// An xcb reply or event, which the caller frees with free().
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

// The root window of screen `screenNumber`; none when the display has no such screen.
xcb_window_t rootWindow(xcb_connection_t* connection, int screenNumber);
// The atom named `name` (created when missing); none when the server does not answer.
xcb_atom_t atom(xcb_connection_t* connection, const char* name);

}  // namespace Xcb
