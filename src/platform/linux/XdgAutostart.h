#pragma once

#include "StartAtLogin.h"

#include <QString>
#include <QStringList>

#include <memory>

// Start at login as freedesktop.org desktops do it: an entry named after Vellum's id in the
// "autostart" folder of the user's config directory ($XDG_CONFIG_HOME/autostart), which
// overrides one of the same name in the system's config directories ($XDG_CONFIG_DIRS). An
// entry starts Vellum when its Exec names this program (or one of its name) and it says
// neither Hidden=true nor X-GNOME-Autostart-enabled=false.
//
// The user's entry is read, written and removed only as a regular file of the autostart
// folder: never through a link. A link at its place is the user's own doing: it is said in
// one line (once while it stays), counts as off, cannot be turned on or off, and is left
// alone.
class XdgAutostart final : public StartAtLogin {
public:
    // `configDirectories`: the user's config directory first, then the system's, as
    // the desktop searches them. `program`: the absolute path the entry starts.
    XdgAutostart(QStringList configDirectories, QString program);

    // For this user's session, starting this very program.
    static std::shared_ptr<XdgAutostart> forThisSession();

    bool isOn() const override;
    bool setOn(bool on) override;

    // The user's entry.
    QString entryPath() const;
    // The entry that starts `program`.
    static QByteArray entryFor(const QString& program);
    // `argument` as one argument of an entry's Exec key, quoted and escaped as desktops read it.
    static QString execArgument(const QString& argument);

private:
    bool writeEntry(const QByteArray& contents, const char* turning) const;
    bool startsProgram(const QByteArray& entry) const;
    void sayLinkOnce() const;

    QStringList m_configDirectories;
    QString m_program;
    mutable bool m_linkSaid = false;  // the menu reads the state each time it opens: one line is enough
};
