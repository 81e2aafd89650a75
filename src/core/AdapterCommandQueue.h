#pragma once

#include "PlayerCommand.h"

#include <QStringList>

#include <optional>
#include <vector>

// The commands on their way to the adapter, run one process at a time, so that a burst of
// presses is one action or two, never a process each. While one runs, the rest wait, at
// most one of each kind, in the order they came: a command of a kind already waiting adds
// nothing (the waiting one carries it out), and a seek takes the waiting seek's place, as
// only the latest position counts.
class AdapterCommandQueue {
public:
    // What a command is, for which waiting one it joins: a playback command, or none for a seek.
    using Kind = std::optional<PlayerCommand>;

    void add(Kind kind, QStringList arguments);
    // The arguments of the command to start now, taken off the queue: none while one runs,
    // or when none waits.
    std::optional<QStringList> startNext();
    // The command started last has ended.
    void ended();
    // Drops the commands waiting.
    void clear();

    bool isRunning() const { return m_running; }
    std::size_t waiting() const { return m_waiting.size(); }

private:
    struct Waiting {
        Kind kind;
        QStringList arguments;
    };
    std::vector<Waiting> m_waiting;  // at most one of each kind
    bool m_running = false;
};
