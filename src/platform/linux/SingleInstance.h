#pragma once

#include "VellumIdentity.h"

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

// One running copy per desktop session: the first to own a well-known name on the
// session bus runs, later ones find it taken and ask it to show itself instead.
namespace SingleInstance {

inline const QString busName = VellumIdentity::applicationId;
// Where the running copy answers org.freedesktop.Application, as desktops expect of an
// application with that bus name: the name with its dots as slashes.
inline const QString objectPath = u'/' + QString(busName).replace(u'.', u'/');

enum class Claim {
    owned,         // this process is the session's instance
    alreadyTaken,  // another process owns the name
    noBus,         // no session bus: nothing to check against, so this process runs
};

// The running copy's side: org.freedesktop.Application's Activate at `objectPath`. Exported
// before the name is claimed, while the application is still starting: an Activate that
// comes before there is anything to show is answered at once, remembered, and performed
// when the application says it is ready. Main thread.
class Activation : public QObject {
    Q_OBJECT

public:
    explicit Activation(QDBusConnection bus, QObject* parent = nullptr);
    ~Activation() override;

    // From now on, Activate calls `activate`; one that came before is performed now, once.
    void setHandler(std::function<void()> activate);

private:
    void activated();

    QDBusConnection m_bus;
    std::function<void()> m_activate;
    bool m_activatedBeforeHandler = false;
};

struct Start {
    Claim claim = Claim::noBus;
    std::unique_ptr<Activation> activation;  // this process's, unless another one owns the name
};

// Claims the instance in one step: exports the Activation, then asks the bus for the name
// without queueing behind its owner, so that a later start that finds the name taken always
// finds the object to call. Blocks until the bus answers; called once, before the
// application starts anything else.
Start start(QDBusConnection bus = QDBusConnection::sessionBus(), const QString& name = busName);

// Asks the copy that owns `name` to show itself (its Activate); whether it took the request.
// Waits while that copy is still starting, for some seconds at most: for a start that is
// about to leave.
bool activateRunning(QDBusConnection bus = QDBusConnection::sessionBus(), const QString& name = busName);

}  // namespace SingleInstance
