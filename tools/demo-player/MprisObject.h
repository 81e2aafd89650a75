#pragma once

#include "MprisProfile.h"

#include <QDBusVirtualObject>
#include <QList>
#include <QVariantMap>

#include <functional>
#include <utility>
#include <vector>

class DemoPlayer;

// The demo player's object /org/mpris/MediaPlayer2 with the org.mpris.MediaPlayer2 and
// org.mpris.MediaPlayer2.Player interfaces. Its methods and properties (through
// org.freedesktop.DBus.Properties) are answered here rather than by QtDBus adaptors, so that
// a profile can leave properties out and answer the way its client does; QtDBus still
// answers Introspect from introspect(). Signals are MprisService's to send.
class MprisObject : public QDBusVirtualObject
{
    Q_OBJECT
public:
    MprisObject(DemoPlayer* player, MprisIdentity identity, QObject* parent = nullptr);

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

    // The current track's "Metadata" in the profile's shape.
    QVariantMap metadata() const;
    // What the player's propertiesChanged() carries, as the profile announces it: properties
    // it lacks left out, and Metadata in its shape. Empty when nothing is left.
    QVariantMap announced(const QVariantMap& changed) const;

signals:
    void raiseRequested();
    void quitRequested();

private:
    struct Property {
        QString interface;
        QString name;
        QString type; // D-Bus signature
        std::function<QVariant()> read;
        std::function<bool(const QVariant&)> write; // null: read-only; false: a value of the wrong type
    };
    struct Method {
        QString interface;
        QString name;
        QList<std::pair<QString, QString>> arguments; // name and D-Bus signature of each
        std::function<void(const QVariantList&)> run;
    };

    void addProperties();
    void addMethods();
    const Property* findProperty(const QString& interface, const QString& name) const;
    QDBusMessage answerProperties(const QDBusMessage& message) const;
    // Runs the method the message calls; the answer to send back.
    QDBusMessage carryOut(const QDBusMessage& message);
    QString publishedTrackId() const;

    DemoPlayer* m_player;
    MprisIdentity m_identity;
    std::vector<Property> m_properties;
    std::vector<Method> m_methods;
};
