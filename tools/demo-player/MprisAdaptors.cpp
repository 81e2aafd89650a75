/*
 * Passes D-Bus calls and property reads on the two MPRIS interfaces to DemoPlayer, converting
 * types where the two sides differ. Player calls go straight to the player, which holds all the
 * state, while Raise and Quit leave as signals of the service. In the other direction the player's
 * seeked signal is re-emitted as Seeked.
 */
#include "MprisAdaptors.h"

#include "DemoPlayer.h"

// Making the player the parent attaches the adaptor to it as a D-Bus interface and ties its
// lifetime to it. The two strings are copied, so the identity need not outlive the call.
MprisRootAdaptor::MprisRootAdaptor(DemoPlayer* player, MprisService* service, const MprisIdentity& identity)
    : QDBusAbstractAdaptor(player)
    , m_service(service)
    , m_identity(identity.identity)
    , m_desktopEntry(identity.desktopEntry)
{
}

void MprisRootAdaptor::Raise()
{
    if (m_service)
        emit m_service->raiseRequested();
}

void MprisRootAdaptor::Quit()
{
    if (m_service)
        emit m_service->quitRequested();
}

MprisPlayerAdaptor::MprisPlayerAdaptor(DemoPlayer* player)
    : QDBusAbstractAdaptor(player)
    , m_player(player)
{
    // Signal connected to signal: each seek the player reports leaves under the MPRIS name with
    // the same position.
    connect(player, &DemoPlayer::seeked, this, &MprisPlayerAdaptor::Seeked);
}

QString MprisPlayerAdaptor::playbackStatus() const
{
    return m_player->playbackStatus();
}

QString MprisPlayerAdaptor::loopStatus() const
{
    return m_player->loopStatus();
}

void MprisPlayerAdaptor::setLoopStatus(const QString& status)
{
    m_player->setLoopStatus(status);
}

double MprisPlayerAdaptor::rate() const
{
    return m_player->rate();
}

void MprisPlayerAdaptor::setRate(double rate)
{
    m_player->setRate(rate);
}

bool MprisPlayerAdaptor::shuffle() const
{
    return m_player->shuffle();
}

void MprisPlayerAdaptor::setShuffle(bool on)
{
    m_player->setShuffle(on);
}

QVariantMap MprisPlayerAdaptor::metadata() const
{
    return m_player->metadata();
}

double MprisPlayerAdaptor::volume() const
{
    return m_player->volume();
}

void MprisPlayerAdaptor::setVolume(double volume)
{
    m_player->setVolume(volume);
}

qlonglong MprisPlayerAdaptor::position() const
{
    return m_player->positionMicroseconds();
}

bool MprisPlayerAdaptor::canGoNext() const
{
    return m_player->canGoNext();
}

bool MprisPlayerAdaptor::canGoPrevious() const
{
    return m_player->canGoPrevious();
}

bool MprisPlayerAdaptor::hasTracks() const
{
    return !m_player->tracks().empty();
}

void MprisPlayerAdaptor::Next()
{
    m_player->next();
}

void MprisPlayerAdaptor::Previous()
{
    m_player->previous();
}

void MprisPlayerAdaptor::Pause()
{
    m_player->pause();
}

void MprisPlayerAdaptor::PlayPause()
{
    m_player->playPause();
}

void MprisPlayerAdaptor::Stop()
{
    m_player->stop();
}

void MprisPlayerAdaptor::Play()
{
    m_player->play();
}

void MprisPlayerAdaptor::Seek(qlonglong Offset)
{
    m_player->seek(Offset);
}

void MprisPlayerAdaptor::SetPosition(const QDBusObjectPath& TrackId, qlonglong Position)
{
    // The player's tracks carry their ids as plain strings, so the object path is unwrapped first.
    m_player->setPosition(TrackId.path(), Position);
}

void MprisPlayerAdaptor::OpenUri(const QString& Uri)
{
    Q_UNUSED(Uri);  // the demo plays only its own playlist
}
