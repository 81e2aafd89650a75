/*
 * Shows the player's state in four labels and turns menu items into calls on the player. The
 * window keeps no playback state of its own: a menu action changes the player, whose
 * propertiesChanged signal brings control back to refresh(), which reads everything anew. A seek
 * or a tick of the one-second timer redraws only the position line. The timer runs only while the
 * window is visible and the player is playing.
 */
#include "DemoWindow.h"

#include "DemoPlayer.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QVBoxLayout>

namespace {

// Drops fractions of a second and pads the seconds to two digits: 65'900'000 gives "1:05". Minutes
// are not split into hours, so one hour reads "60:00".
QString clock(qint64 microseconds)
{
    const qint64 seconds = microseconds / 1'000'000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

}  // namespace

DemoWindow::DemoWindow(DemoPlayer* player, QWidget* parent)
    : QMainWindow(parent)
    , m_player(player)
    , m_title(new QLabel(this))
    , m_artistAndAlbum(new QLabel(this))
    , m_modes(new QLabel(this))
    , m_statusAndPosition(new QLabel(this))
{
    resize(360, 200);

    QFont titleFont = m_title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    m_title->setFont(titleFont);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->addWidget(m_title);
    layout->addWidget(m_artistAndAlbum);
    layout->addStretch();
    layout->addWidget(m_modes);
    layout->addWidget(m_statusAndPosition);
    setCentralWidget(central);

    // Must come before refresh(), which writes to the menu actions that are still null until they
    // are built here.
    buildMenu();

    m_tick.setInterval(1000);
    connect(&m_tick, &QTimer::timeout, this, &DemoWindow::refreshPosition);
    connect(m_player, &DemoPlayer::propertiesChanged, this, &DemoWindow::refresh);
    connect(m_player, &DemoPlayer::seeked, this, &DemoWindow::refreshPosition);
    refresh();
}

void DemoWindow::showAndRaise()
{
    show();
    raise();
    activateWindow();
}

void DemoWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // Reads the state afresh and, through updateTicking(), starts the timer if the player is
    // already playing.
    refresh();
}

void DemoWindow::hideEvent(QHideEvent* event)
{
    QMainWindow::hideEvent(event);
    updateTicking();
}

void DemoWindow::buildMenu()
{
    // An in-window menu bar even where a global one exists, so it stays in this window's
    // accessibility tree.
    menuBar()->setNativeMenuBar(false);
    QMenu* playback = menuBar()->addMenu(QStringLiteral("Playback"));

    m_playPause = playback->addAction(QStringLiteral("Play"), m_player, &DemoPlayer::playPause);
    playback->addAction(QStringLiteral("Next"), m_player, &DemoPlayer::next);
    playback->addAction(QStringLiteral("Previous"), m_player, &DemoPlayer::previous);
    playback->addSeparator();
    // The action toggles its own check mark when triggered, but the new value is taken from the
    // player, and refresh() then sets the mark to match. That setChecked() call does not emit
    // triggered, so it cannot flip shuffle again.
    m_shuffle = playback->addAction(
        QStringLiteral("Shuffle"), this, [this] { m_player->setShuffle(!m_player->shuffle()); });
    m_shuffle->setCheckable(true);
    playback->addAction(QStringLiteral("Repeat"), this, &DemoWindow::cycleRepeat);
}

// Steps None, Playlist, Track and back to None. The label follows once the player announces the
// change.
void DemoWindow::cycleRepeat()
{
    const QString current = m_player->loopStatus();
    if (current == QLatin1String("None"))
        m_player->setLoopStatus(QStringLiteral("Playlist"));
    else if (current == QLatin1String("Playlist"))
        m_player->setLoopStatus(QStringLiteral("Track"));
    else
        m_player->setLoopStatus(QStringLiteral("None"));
}

void DemoWindow::refresh()
{
    const DemoTrack& track = m_player->currentTrack();
    m_title->setText(track.title.isEmpty() ? tr("Nothing to play") : track.title);
    const QString artists = track.artists.join(QStringLiteral(", "));
    m_artistAndAlbum->setText(track.album.isEmpty() ? artists : artists + QStringLiteral(" — ") + track.album);
    m_modes->setText(tr("Shuffle %1 · Repeat %2")
                         .arg(m_player->shuffle() ? tr("on") : tr("off"), m_player->loopStatus()));
    // The item names what pressing it will do, so it reads "Pause" while playing.
    m_playPause->setText(m_player->isPlaying() ? QStringLiteral("Pause") : QStringLiteral("Play"));
    m_shuffle->setChecked(m_player->shuffle());
    refreshPosition();
    updateTicking();
}

void DemoWindow::refreshPosition()
{
    m_statusAndPosition->setText(QStringLiteral("%1 · %2 / %3")
                                     .arg(m_player->playbackStatus(), clock(m_player->positionMicroseconds()),
                                         clock(m_player->currentTrack().lengthMicroseconds)));
}

void DemoWindow::updateTicking()
{
    if (isVisible() && m_player->isPlaying()) {
        // Calling start() on a running QTimer restarts its interval, so a burst of property
        // changes would keep putting off the next tick.
        if (!m_tick.isActive())
            m_tick.start();
    } else
        m_tick.stop();
}
