#pragma once

#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

// The installed now-playing adapter (VELLUM_ADAPTER_DIR), run with the command lines
// Vellum uses: its stream, and its one-shot commands.
namespace AdapterProgram {

QString script();
QString framework();
QString helper();  // the MPRIS helper program the script runs

// The adapter in stream mode, its lines' payloads collected as they arrive.
class Stream {
public:
    Stream();
    ~Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;

    const std::vector<QJsonObject>& payloads() const { return m_payloads; }
    qint64 processId() const { return m_process.processId(); }  // the helper's: the script execs it
    bool hasEnded() const { return m_process.state() == QProcess::NotRunning; }
    int exitCode() const { return m_process.exitCode(); }

    // The first payload from the `from`-th on that satisfies `accept`, waiting for it.
    std::optional<QJsonObject> waitFor(const std::function<bool(const QJsonObject&)>& accept, std::size_t from = 0,
        std::chrono::milliseconds timeout = std::chrono::seconds(10));
    std::optional<QJsonObject> waitForTitle(const QString& text, std::size_t from = 0,
        std::chrono::milliseconds timeout = std::chrono::seconds(10));

private:
    QProcess m_process;
    std::vector<QJsonObject> m_payloads;
};

// Runs the adapter with `arguments` (`send 4`, `seek 20`, …) and waits for it to end,
// serving the event loop meanwhile. Its exit status; -1 when it crashed.
int runOnce(const QStringList& arguments);

}  // namespace AdapterProgram
