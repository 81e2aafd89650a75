#pragma once

#include <QProcess>
#include <QString>

// A session bus that every user of the machine may use: a compositor or desktop shell that
// refuses root runs as nobody on it, the test and vellum as whoever runs the tests. The
// daemon dies with the test process.
namespace SharedSessionBus {

// Starts `daemon` listening on a socket in `folder` (its configuration written there) and
// waits until it listens. Its address, or empty with the reason in `failure`.
QString start(QProcess& daemon, const QString& folder, QString& failure);

}  // namespace SharedSessionBus
