#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

// vellum-follow-floor on this process's display, fed lines on a pipe as Vellum is fed the
// adapter's: the floor the follow latency is set beside, measured in the same run.
class FollowFloor {
public:
    explicit FollowFloor(const QString& program);
    ~FollowFloor();
    FollowFloor(const FollowFloor&) = delete;
    FollowFloor& operator=(const FollowFloor&) = delete;

    // Starts the program and waits until its window has been shown.
    bool start(std::chrono::milliseconds timeout);

    // Sends an adapter-shaped line of `bytes` bytes titled `title`, its last piece stamped as
    // vellum-line-stamper stamps the adapter's, and waits for the window to show it: the
    // milliseconds from that stamp to the repaint flushed, or nothing within `timeout`.
    std::optional<double> follow(const QString& title, std::size_t bytes, std::chrono::milliseconds timeout);

private:
    void readRepaints();

    QString m_program;
    QProcess m_process;
    int m_input = -1;
    QByteArray m_unread;
    std::vector<std::int64_t> m_repaints;
};
