#include "TidalControl.h"

#include "Platform.h"

#include <QThreadPool>

namespace {

const QString menuBarAttribute = QStringLiteral("AXMenuBar");
const QString childrenAttribute = QStringLiteral("AXChildren");
const QString titleAttribute = QStringLiteral("AXTitle");
const QString pressAction = QStringLiteral("AXPress");

// Walks wait on another application, so they run on threads of their own: a hung TIDAL
// holds a few of these for a timeout each and never the threads other work needs.
QThreadPool& walkPool()
{
    struct WalkPool {
        WalkPool() { pool.setMaxThreadCount(4); }
        QThreadPool pool;
    };
    static WalkPool walks;
    return walks.pool;
}

}  // namespace

const QString TidalControl::bundleID = QStringLiteral("com.tidal.desktop");
const QString TidalControl::playbackMenuTitle = QStringLiteral("Playback");

const QStringList& TidalControl::titles(Command command)
{
    static const QStringList playPause{QStringLiteral("Play"), QStringLiteral("Pause")};
    static const QStringList next{QStringLiteral("Next")};
    static const QStringList previous{QStringLiteral("Previous")};
    static const QStringList shuffle{QStringLiteral("Shuffle")};
    static const QStringList repeatMode{QStringLiteral("Repeat")};
    switch (command) {
    case Command::playPause:
        return playPause;
    case Command::next:
        return next;
    case Command::previous:
        return previous;
    case Command::shuffle:
        return shuffle;
    case Command::repeatMode:
        return repeatMode;
    }
    Q_UNREACHABLE();
    return playPause;
}

bool TidalControl::hasAccessibility()
{
    return Platform::accessibility()->isProcessTrusted();
}

bool TidalControl::promptForAccessibility()
{
    return Platform::accessibility()->promptForTrust();
}

void TidalControl::perform(Command command)
{
    const auto running = Platform::workspace()->runningApplications(bundleID);
    if (running.isEmpty())
        return;
    const int processIdentifier = running.first().processIdentifier;

    const std::shared_ptr<Accessibility>& accessibility = Platform::accessibility();
    if (!accessibility->isProcessTrusted()) {
        accessibility->promptForTrust();
        return;  // dropped, not replayed once the permission is granted
    }

    // The walk asks TIDAL over IPC, so it never runs on the caller's (main) thread.
    walkPool().start([accessibility, processIdentifier, command] {
        pressMenuItem(accessibility->applicationElement(processIdentifier), command);
    });
}

bool TidalControl::waitForWalks(std::chrono::milliseconds timeout)
{
    return walkPool().waitForDone(int(timeout.count()));
}

void TidalControl::pressMenuItem(const Accessibility::ElementRef& application, Command command)
{
    if (!application)
        return;
    const QStringList& wanted = titles(command);

    const Accessibility::AttributeCopy menuBarCopy = application->copyAttribute(menuBarAttribute);
    if (menuBarCopy.error != Accessibility::Error::success || !menuBarCopy.value)
        return;
    Accessibility::Element* menuBar = elementOf(*menuBarCopy.value);
    if (menuBar == nullptr)
        return;

    // The first match in menu order wins: menu bar, then the item's menus, then their items.
    for (const Accessibility::Value& topLevelValue : children(*menuBar)) {
        Accessibility::Element* topLevelItem = elementOf(topLevelValue);
        if (topLevelItem == nullptr || title(*topLevelItem) != playbackMenuTitle)
            continue;
        for (const Accessibility::Value& menuValue : children(*topLevelItem)) {
            Accessibility::Element* menu = elementOf(menuValue);
            if (menu == nullptr)
                continue;
            for (const Accessibility::Value& itemValue : children(*menu)) {
                Accessibility::Element* item = elementOf(itemValue);
                if (item != nullptr && wanted.contains(title(*item))) {
                    item->performAction(pressAction);
                    return;
                }
            }
        }
    }
}

Accessibility::Element* TidalControl::elementOf(const Accessibility::Value& value)
{
    const Accessibility::ElementRef* element = value.element();
    return element ? element->get() : nullptr;
}

Accessibility::Value::List TidalControl::children(const Accessibility::Element& element)
{
    const Accessibility::AttributeCopy copy = element.copyAttribute(childrenAttribute);
    if (copy.error != Accessibility::Error::success || !copy.value)
        return {};
    const Accessibility::Value::List* list = copy.value->list();
    return list ? *list : Accessibility::Value::List{};
}

QString TidalControl::title(const Accessibility::Element& element)
{
    const Accessibility::AttributeCopy copy = element.copyAttribute(titleAttribute);
    if (copy.error != Accessibility::Error::success || !copy.value)
        return {};
    const QString* text = copy.value->string();
    return text ? *text : QString{};
}
