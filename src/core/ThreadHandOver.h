#pragma once

// Qt's own hand-overs between threads (the semaphore of a blocking queued call, the wait
// for a QThread to end) go through futexes that ThreadSanitizer cannot see unless Qt is
// built with it. Where Vellum relies on one of them, it marks both ends here so that the
// sanitizer knows of the order too. In other builds these do nothing.

#if defined(__SANITIZE_THREAD__)
#define VELLUM_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define VELLUM_THREAD_SANITIZER 1
#endif
#endif

#ifdef VELLUM_THREAD_SANITIZER
#include <sanitizer/tsan_interface.h>
#endif

namespace ThreadHandOver {

// Everything the calling thread has done so far is handed over through `token`.
inline void release([[maybe_unused]] const void* token)
{
#ifdef VELLUM_THREAD_SANITIZER
    __tsan_release(const_cast<void*>(token));
#endif
}

// The calling thread takes over what was released through `token`.
inline void acquire([[maybe_unused]] const void* token)
{
#ifdef VELLUM_THREAD_SANITIZER
    __tsan_acquire(const_cast<void*>(token));
#endif
}

}  // namespace ThreadHandOver
