#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>

#include <memory>

// Writes whole lines to standard output, each at once (no buffering between lines), and
// tells when the reader has gone: a failed write, or, for a pipe, the pipe's reading end
// closing while nothing is being written.
class StandardOutput : public QObject {
    Q_OBJECT
public:
    explicit StandardOutput(QObject* parent = nullptr);
    ~StandardOutput() override;

    // Writes `line` and a line feed. False once the reader has gone.
    bool writeLine(const QByteArray& line);

signals:
    void closed();

private:
    void checkReader();

    std::unique_ptr<QSocketNotifier> m_readerWatch;
    bool m_closed = false;
};
