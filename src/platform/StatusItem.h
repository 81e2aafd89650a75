#pragma once

#include <QIcon>
#include <QObject>
#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

class QMenu;

// The application's button in the desktop's status area (tray): an image, an optional
// title beside it, and a click. The item keeps what it was given and shows it whenever
// the desktop has a place for it; until then (or when it never has) `hasButton()` is
// false. Used on the main thread.
class StatusItem : public QObject {
    Q_OBJECT

public:
    enum class ImagePosition {
        imageOnly,     // the image alone, no title shown
        imageLeading,  // the image before the title
    };

    using QObject::QObject;

    // Whether a button shows on the desktop now.
    virtual bool hasButton() const = 0;

    virtual void setImage(const QIcon& image, const QString& accessibilityDescription) = 0;
    virtual void setTitle(const QString& title) = 0;
    virtual void setImagePosition(ImagePosition position) = 0;
    // The menu desktops that draw the item's menu themselves show (the item keeps a pointer;
    // the menu outlives it or is cleared first). Null: none.
    virtual void setMenu(QMenu* menu) = 0;
    // Whether the item offers its tooltip: not while the panel it opened is open, which the
    // tooltip would cover.
    virtual void setToolTipOffered(bool offered) = 0;

    // The button's rectangle on the screen, in Qt's global (logical) coordinates, as far
    // as the desktop tells it: the last click's surroundings when it gives no geometry.
    virtual std::optional<QRect> buttonRect() const = 0;
    // Whether a press at `point` (global, logical) landed on the button.
    virtual bool contains(const QPoint& point) const = 0;

signals:
    // The button was clicked; `anchor` is the rectangle to place a panel against.
    void activated(const QRect& anchor);
    // The desktop asked for the item's menu at `point` (global, logical).
    void contextMenuRequested(const QPoint& point);
    // The item's second action: a middle click.
    void secondaryActivated();
    // The wheel turned over the item, `notches` steps away from the user (negative:
    // towards); vertical turns only.
    void wheelTurned(int notches);
    // `hasButton()` changed: a status area appeared or went away.
    void buttonChanged();
};
