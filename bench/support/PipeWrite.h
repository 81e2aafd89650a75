#pragma once

#include <unistd.h>

#include <cstddef>

// The most vellum-line-stamper reads or writes in one go, and so the largest last piece of a
// line that is still on its way when the line is stamped.
inline constexpr std::size_t linePieceBytes = 1 << 16;

// Writes all of `data` to `fd`, blocking as long as the reader is behind; false when the
// reader has gone.
inline bool writeAll(int fd, const char* data, std::size_t size)
{
    while (size > 0) {
        const ssize_t written = write(fd, data, size);
        if (written <= 0)
            return false;
        data += written;
        size -= std::size_t(written);
    }
    return true;
}
