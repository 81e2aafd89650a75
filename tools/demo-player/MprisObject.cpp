/*
 * Answers D-Bus messages for the two MPRIS interfaces by hand, so that which properties exist,
 * what they show and how errors look can vary with the profile. The constructor fills two tables,
 * one of properties with their readers and writers, one of methods with their argument types and
 * actions. Introspection, property access, method calls and the filtering of change announcements
 * all work from these tables, so an entry added there appears everywhere. handleMessage() is the
 * way in and sends property calls to answerProperties() and the rest to carryOut(). State stays in
 * DemoPlayer; metadata() reshapes it for the profile.
 */
#include "MprisObject.h"

#include "DemoPlayer.h"
#include "MprisNames.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>

namespace
{

using MprisNames::playerInterface;
using MprisNames::rootInterface;

// Introspect calls are recognised by this name and left to QtDBus.
const QString introspectableInterface = QStringLiteral("org.freedesktop.DBus.Introspectable");
// High Tide names every track alike for as long as it runs.
const QString sessionTrackId = QStringLiteral("/org/mpris/MediaPlayer2/CurrentTrack");

// A property write that takes values of type T only.
template <typename T> std::function<bool(const QVariant&)> writer(std::function<void(T)> apply)
{
    return [apply = std::move(apply)](const QVariant& value) {
        // Compares the exact type and converts nothing, so an integer sent for a double such as
        // Volume is refused. The false result becomes an InvalidArgs error in answerProperties().
        if (value.metaType() != QMetaType::fromType<T>())
            return false;
        apply(value.value<T>());
        return true;
    };
}

} // namespace

// The identity must be in place before the tables are built, because addProperties() copies values
// from it and checks its profile. The table entries hold the raw player pointer, so the player
// must live as long as this object is in use.
MprisObject::MprisObject(DemoPlayer* player, MprisIdentity identity, QObject* parent)
    : QDBusVirtualObject(parent)
    , m_player(player)
    , m_identity(std::move(identity))
{
    addProperties();
    addMethods();
}

// Each entry holds interface, name, D-Bus type, reader and writer; an empty writer marks the
// property read-only. The type string is what introspection and error texts show, so it must agree
// with what the reader returns.
void MprisObject::addProperties()
{
    DemoPlayer* player = m_player;
    // Wraps a value fixed at construction as a reader, so constants and live values are read the
    // same way.
    const auto constant = [](QVariant value) { return [value] { return value; }; };
    m_properties = {
        { rootInterface, QStringLiteral("Identity"), QStringLiteral("s"), constant(m_identity.identity), {} },
        { rootInterface, QStringLiteral("DesktopEntry"), QStringLiteral("s"), constant(m_identity.desktopEntry), {} },
        { rootInterface, QStringLiteral("CanQuit"), QStringLiteral("b"), constant(true), {} },
        { rootInterface, QStringLiteral("CanRaise"), QStringLiteral("b"), constant(m_identity.canRaise), {} },
        { rootInterface, QStringLiteral("HasTrackList"), QStringLiteral("b"), constant(false), {} },
        { rootInterface, QStringLiteral("SupportedUriSchemes"), QStringLiteral("as"), constant(QStringList()), {} },
        { rootInterface, QStringLiteral("SupportedMimeTypes"), QStringLiteral("as"), constant(QStringList()), {} },

        { playerInterface, QStringLiteral("PlaybackStatus"), QStringLiteral("s"),
            [player] { return player->playbackStatus(); }, {} },
        { playerInterface, QStringLiteral("Metadata"), QStringLiteral("a{sv}"), [this] { return metadata(); }, {} },
        { playerInterface, QStringLiteral("Volume"), QStringLiteral("d"), [player] { return player->volume(); },
            writer<double>([player](double volume) { player->setVolume(volume); }) },
        { playerInterface, QStringLiteral("Position"), QStringLiteral("x"),
            [player] { return QVariant::fromValue(qlonglong(player->positionMicroseconds())); }, {} },
        { playerInterface, QStringLiteral("MinimumRate"), QStringLiteral("d"), constant(1.0), {} },
        { playerInterface, QStringLiteral("MaximumRate"), QStringLiteral("d"), constant(1.0), {} },
        { playerInterface, QStringLiteral("CanGoNext"), QStringLiteral("b"), [player] { return player->canGoNext(); },
            {} },
        { playerInterface, QStringLiteral("CanGoPrevious"), QStringLiteral("b"),
            [player] { return player->canGoPrevious(); }, {} },
        { playerInterface, QStringLiteral("CanPlay"), QStringLiteral("b"),
            [player] { return !player->tracks().empty(); }, {} },
        { playerInterface, QStringLiteral("CanPause"), QStringLiteral("b"),
            [player] { return !player->tracks().empty(); }, {} },
        { playerInterface, QStringLiteral("CanSeek"), QStringLiteral("b"),
            [player] { return !player->tracks().empty(); }, {} },
        { playerInterface, QStringLiteral("CanControl"), QStringLiteral("b"), constant(true), {} },
    };
    // The High Tide profile has no LoopStatus, Rate or Shuffle. Leaving them out of the table also
    // removes them from GetAll, from introspection and from change announcements.
    if (m_identity.profile == MprisProfile::highTide)
        return;
    m_properties.push_back(
        { playerInterface, QStringLiteral("LoopStatus"), QStringLiteral("s"), [player] { return player->loopStatus(); },
            writer<QString>([player](const QString& status) { player->setLoopStatus(status); }) });
    m_properties.push_back({ playerInterface, QStringLiteral("Rate"), QStringLiteral("d"),
        [player] { return player->rate(); }, writer<double>([player](double rate) { player->setRate(rate); }) });
    m_properties.push_back({ playerInterface, QStringLiteral("Shuffle"), QStringLiteral("b"),
        [player] { return player->shuffle(); }, writer<bool>([player](bool on) { player->setShuffle(on); }) });
}

// Each entry lists its arguments as name and type. carryOut() compares the types with the message
// before it runs the action, which is why the actions can index their arguments without checking
// the count.
void MprisObject::addMethods()
{
    DemoPlayer* player = m_player;
    // Adapts an action without arguments to the common signature that takes the argument list.
    const auto plain = [](const std::function<void()>& action) { return [action](const QVariantList&) { action(); }; };
    const QString position = QStringLiteral("x");
    m_methods = {
        { rootInterface, QStringLiteral("Raise"), {}, plain([this] {
            // Raise remains callable when the identity cannot be raised: the caller gets a normal
            // reply and nothing happens.
            if (m_identity.canRaise)
                emit raiseRequested();
        }) },
        { rootInterface, QStringLiteral("Quit"), {}, plain([this] { emit quitRequested(); }) },
        { playerInterface, QStringLiteral("Next"), {}, plain([player] { player->next(); }) },
        { playerInterface, QStringLiteral("Previous"), {}, plain([player] { player->previous(); }) },
        { playerInterface, QStringLiteral("Pause"), {}, plain([player] { player->pause(); }) },
        { playerInterface, QStringLiteral("PlayPause"), {}, plain([player] { player->playPause(); }) },
        { playerInterface, QStringLiteral("Stop"), {}, plain([player] { player->stop(); }) },
        { playerInterface, QStringLiteral("Play"), {}, plain([player] { player->play(); }) },
        { playerInterface, QStringLiteral("Seek"), { { QStringLiteral("Offset"), position } },
            [player](const QVariantList& arguments) { player->seek(arguments.at(0).toLongLong()); } },
        { playerInterface, QStringLiteral("SetPosition"),
            { { QStringLiteral("TrackId"), QStringLiteral("o") }, { QStringLiteral("Position"), position } },
            [this, player](const QVariantList& arguments) {
                // Clients name the track by the id they were shown, which the profile may have changed.
                if (arguments.at(0).value<QDBusObjectPath>().path() == publishedTrackId())
                    player->setPosition(player->currentTrack().trackId, arguments.at(1).toLongLong());
            } },
        // The demo plays only its own playlist.
        { playerInterface, QStringLiteral("OpenUri"), { { QStringLiteral("Uri"), QStringLiteral("s") } },
            [](const QVariantList&) {} },
    };
}

// Starts from the player's own map and replaces or adds only the keys in which the profile
// differs; the demo profile shows the map as it is.
QVariantMap MprisObject::metadata() const
{
    QVariantMap shown = m_player->metadata();
    // With an empty playlist there is no track to name, so no profile keys are added.
    if (m_player->tracks().empty())
        return shown;
    switch (m_identity.profile) {
    case MprisProfile::demo:
        break;
    case MprisProfile::tidalHifi: {
        const QString& catalogueId = m_player->currentTrack().catalogueId;
        // The same number goes into the track id and the URL. A catalogue id of "310512746" is
        // used as it is; without one, the track at index 0 becomes "1".
        const QString number = catalogueId.isEmpty() ? QString::number(m_player->currentIndex() + 1) : catalogueId;
        shown.insert(QStringLiteral("mpris:trackid"),
            QVariant::fromValue(QDBusObjectPath(QStringLiteral("/org/mpris/MediaPlayer2/track/") + number)));
        shown.insert(QStringLiteral("xesam:url"), QStringLiteral("https://tidal.com/browse/track/") + number);
        shown.insert(QStringLiteral("custom:quality"), QStringLiteral("HI_RES_LOSSLESS"));
        break;
    }
    case MprisProfile::highTide:
        shown.insert(QStringLiteral("mpris:trackid"), QVariant::fromValue(QDBusObjectPath(sessionTrackId)));
        break;
    }
    return shown;
}

// Turns the player's change map into what this profile may announce. For High Tide, a change of
// Shuffle and Volume comes out as Volume alone; the result is empty if nothing in it is published.
QVariantMap MprisObject::announced(const QVariantMap& changed) const
{
    QVariantMap shown;
    for (auto it = changed.cbegin(); it != changed.cend(); ++it) {
        if (findProperty(playerInterface, it.key()) == nullptr)
            continue;
        // The incoming Metadata is the player's own version, so it is rebuilt here; otherwise
        // announcements and reads would give different track ids.
        shown.insert(it.key(), it.key() == QLatin1String("Metadata") ? QVariant(metadata()) : it.value());
    }
    return shown;
}

// Returns only the interface elements, since QtDBus writes the enclosing node. Everything but the
// Seeked signal is generated from the two tables.
QString MprisObject::introspect(const QString& path) const
{
    Q_UNUSED(path); // one node only
    QString xml;
    for (const QString& interface : { rootInterface, playerInterface }) {
        xml += QStringLiteral("  <interface name=\"%1\">\n").arg(interface);
        for (const Method& method : m_methods) {
            if (method.interface != interface)
                continue;
            xml += QStringLiteral("    <method name=\"%1\">\n").arg(method.name);
            for (const auto& [name, type] : method.arguments)
                xml += QStringLiteral("      <arg name=\"%1\" type=\"%2\" direction=\"in\"/>\n").arg(name, type);
            xml += QStringLiteral("    </method>\n");
        }
        // Signals have no table, so the only one of the player interface is written out by hand.
        if (interface == playerInterface)
            xml += QStringLiteral(
                "    <signal name=\"Seeked\">\n      <arg name=\"Position\" type=\"x\"/>\n    </signal>\n");
        for (const Property& property : m_properties) {
            if (property.interface == interface)
                xml += QStringLiteral("    <property name=\"%1\" type=\"%2\" access=\"%3\"/>\n")
                           .arg(property.name, property.type,
                               property.write ? QStringLiteral("readwrite") : QStringLiteral("read"));
        }
        xml += QStringLiteral("  </interface>\n");
    }
    return xml;
}

// Returning true tells QtDBus that the message is dealt with, false leaves it to QtDBus. Each
// method call other than Introspect is answered here, unknown ones with an error.
bool MprisObject::handleMessage(const QDBusMessage& message, const QDBusConnection& connection)
{
    if (message.type() != QDBusMessage::MethodCallMessage)
        return false;
    if (message.member() == QLatin1String("Introspect")
        && (message.interface().isEmpty() || message.interface() == introspectableInterface))
        return false; // QtDBus answers from introspect()
    // A call without an interface goes to carryOut(), so Get, GetAll and Set are reached only when
    // the properties interface is named.
    const QDBusMessage answer
        = message.interface() == MprisNames::propertiesInterface ? answerProperties(message) : carryOut(message);
    // The call has already been carried out by now; a caller that wants no reply only saves the
    // sending.
    if (message.isReplyRequired())
        connection.send(answer);
    return true;
}

// An empty interface matches either one, and the first entry of that name wins. The result points
// into m_properties, so it is valid only while that table is unchanged.
const MprisObject::Property* MprisObject::findProperty(const QString& interface, const QString& name) const
{
    for (const Property& property : m_properties) {
        if (property.name == name && (interface.isEmpty() || property.interface == interface))
            return &property;
    }
    return nullptr;
}

// Each branch checks the signature along with the name, so the argument indexes below it are in
// range. A known name with other argument types falls through to the UnknownMethod error at the
// end.
QDBusMessage MprisObject::answerProperties(const QDBusMessage& message) const
{
    const QVariantList arguments = message.arguments();
    const QString& member = message.member();
    const QString signature = message.signature();
    const bool highTide = m_identity.profile == MprisProfile::highTide;
    if (member == QLatin1String("Get") && signature == QLatin1String("ss")) {
        if (const Property* property = findProperty(arguments.at(0).toString(), arguments.at(1).toString()))
            return message.createReply(QVariant::fromValue(QDBusVariant(property->read())));
        // In this profile an unknown property reads as false instead of failing, so Get for
        // Shuffle succeeds although the table has no such entry.
        if (highTide)
            return message.createReply(QVariant::fromValue(QDBusVariant(false)));
        return message.createErrorReply(QDBusError::UnknownProperty,
            QStringLiteral("No property %1 in %2").arg(arguments.at(1).toString(), arguments.at(0).toString()));
    }
    if (member == QLatin1String("GetAll") && signature == QLatin1String("s")) {
        const QString interface = arguments.at(0).toString();
        // Stricter than Get: the interface must be one of the two, and an empty name is an error
        // here.
        if (interface != rootInterface && interface != playerInterface)
            return message.createErrorReply(QDBusError::UnknownInterface, QStringLiteral("No interface ") + interface);
        QVariantMap values;
        for (const Property& property : m_properties) {
            if (property.interface == interface)
                values.insert(property.name, property.read());
        }
        return message.createReply(QVariant::fromValue(values));
    }
    if (member == QLatin1String("Set") && signature == QLatin1String("ssv")) {
        const QString name = arguments.at(1).toString();
        // This must come before the lookup. LoopStatus is not in the High Tide table, so looking
        // it up first would answer UnknownProperty instead of success.
        if (highTide && name != QLatin1String("Volume"))
            return message.createReply(); // ignored without a word
        const Property* property = findProperty(arguments.at(0).toString(), name);
        if (property == nullptr)
            return message.createErrorReply(QDBusError::UnknownProperty, QStringLiteral("No property ") + name);
        // Calling an empty std::function throws, so a read-only property has to be turned away
        // before the write below.
        if (!property->write)
            return message.createErrorReply(QDBusError::PropertyReadOnly, name + QStringLiteral(" is read-only"));
        // The new value arrives wrapped in a QDBusVariant and is unwrapped for the type check.
        // Success means the type fitted and the value was handed to the player, not that the
        // player changed.
        if (!property->write(arguments.at(2).value<QDBusVariant>().variant()))
            return message.createErrorReply(QDBusError::InvalidArgs, name + QStringLiteral(" takes ") + property->type);
        return message.createReply();
    }
    return message.createErrorReply(QDBusError::UnknownMethod,
        QStringLiteral("No method %1(%2) in %3").arg(member, signature, MprisNames::propertiesInterface));
}

// Finds the method by name, and by interface too if the message gives one, since D-Bus allows a
// call to leave it out.
QDBusMessage MprisObject::carryOut(const QDBusMessage& message)
{
    for (const Method& method : m_methods) {
        if (method.name != message.member()
            || (!message.interface().isEmpty() && message.interface() != method.interface))
            continue;
        // Joins the argument types into a D-Bus signature: "ox" for SetPosition, "x" for Seek,
        // empty for Next. The message must match it exactly.
        QString signature;
        for (const auto& argument : method.arguments)
            signature += argument.second;
        if (message.signature() != signature)
            return message.createErrorReply(
                QDBusError::InvalidArgs, QStringLiteral("%1 takes (%2)").arg(method.name, signature));
        // The action finishes before the reply is created, so the player has already handled the
        // command when the caller gets its answer.
        method.run(message.arguments());
        return message.createReply();
    }
    return message.createErrorReply(
        QDBusError::UnknownMethod, QStringLiteral("No method %1 in %2").arg(message.member(), message.interface()));
}

// Takes the id from metadata(), so SetPosition compares against exactly what clients were shown.
// Under High Tide that is the one fixed id, which therefore matches whichever track is current. If
// the map holds no id the result is empty, which no D-Bus object path can equal, so the call has
// no effect.
QString MprisObject::publishedTrackId() const
{
    return metadata().value(QStringLiteral("mpris:trackid")).value<QDBusObjectPath>().path();
}
