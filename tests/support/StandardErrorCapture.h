#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

#include <unistd.h>

// What the code under test writes to standard error meanwhile.
class StandardErrorCapture {
public:
    StandardErrorCapture()
    {
        std::fflush(stderr);
        m_saved = ::dup(STDERR_FILENO);
        m_file = std::tmpfile();
        ::dup2(::fileno(m_file), STDERR_FILENO);
    }
    ~StandardErrorCapture() { restore(); }

    QString text()
    {
        restore();
        return soFar();
    }

    // What was written so far, while the capture goes on.
    QString soFar()
    {
        std::fflush(stderr);
        std::rewind(m_file);
        QByteArray bytes;
        char buffer[4096];
        while (const std::size_t count = std::fread(buffer, 1, sizeof buffer, m_file))
            bytes.append(buffer, qsizetype(count));
        return QString::fromUtf8(bytes);
    }

private:
    void restore()
    {
        if (m_saved < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_saved, STDERR_FILENO);
        ::close(m_saved);
        m_saved = -1;
    }

    int m_saved = -1;
    std::FILE* m_file = nullptr;
};
