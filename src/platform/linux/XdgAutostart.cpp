#include "XdgAutostart.h"

#include "VellumIdentity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>

namespace {

const QString autostartFolder = QStringLiteral("autostart");
// An autostart entry is a few lines; anything much larger is not one of ours to read.
constexpr qint64 maximumEntryBytes = 64 * 1024;

QString entryName()
{
    return VellumIdentity::applicationId + QStringLiteral(".desktop");
}

void sayFailed(const char* turning, const QString& what)
{
    std::fprintf(stderr, "Vellum: cannot turn %s Start at Login: %s\n", turning, qUtf8Printable(what));
}

// A value of the string type: backslashes and control characters escaped.
QString escapedValue(const QString& value)
{
    QString escaped;
    for (const QChar c : value) {
        switch (c.unicode()) {
        case u'\\': escaped += QStringLiteral("\\\\"); break;
        case u'\n': escaped += QStringLiteral("\\n"); break;
        case u'\t': escaped += QStringLiteral("\\t"); break;
        case u'\r': escaped += QStringLiteral("\\r"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

// Whether the open `entry` starts its program: it exists, and says neither Hidden=true
// nor X-GNOME-Autostart-enabled=false in its [Desktop Entry] group.
bool entryStarts(QFile& entry)
{
    bool inMainGroup = false;
    const QList<QByteArray> lines = entry.read(maximumEntryBytes).split('\n');
    for (const QByteArray& raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inMainGroup || equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        const QByteArray value = line.mid(equals + 1).trimmed();
        if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false"))
            return false;
    }
    return true;
}

}  // namespace

XdgAutostart::XdgAutostart(QStringList configDirectories, QString program)
    : m_configDirectories(std::move(configDirectories))
    , m_program(std::move(program))
{
}

std::shared_ptr<XdgAutostart> XdgAutostart::forThisSession()
{
    return std::make_shared<XdgAutostart>(QStandardPaths::standardLocations(QStandardPaths::GenericConfigLocation),
                                          QCoreApplication::applicationFilePath());
}

QString XdgAutostart::entryPath() const
{
    if (m_configDirectories.isEmpty())
        return {};
    return QDir(m_configDirectories.constFirst()).filePath(autostartFolder + u'/' + entryName());
}

bool XdgAutostart::isOn() const
{
    // The first entry of that name decides: the user's hides the system's.
    for (const QString& directory : m_configDirectories) {
        QFile entry(QDir(directory).filePath(autostartFolder + u'/' + entryName()));
        if (!entry.exists())
            continue;
        return QFileInfo(entry).isFile() && entry.open(QIODevice::ReadOnly) && entryStarts(entry);
    }
    return false;
}

bool XdgAutostart::setOn(bool on)
{
    if (on)
        return writeEntry(entryFor(m_program), "on");

    QFile entry(entryPath());
    if (entry.exists() && !entry.remove()) {
        sayFailed("off", entry.fileName() + QStringLiteral(": ") + entry.errorString());
        return false;
    }
    // An entry of the system's still starts Vellum: the user's own says it must not.
    if (isOn())
        return writeEntry(QByteArrayLiteral("[Desktop Entry]\nType=Application\nHidden=true\n"), "off");
    return true;
}

bool XdgAutostart::writeEntry(const QByteArray& contents, const char* turning) const
{
    const QString path = entryPath();
    if (path.isEmpty()) {
        sayFailed(turning, QStringLiteral("the desktop names no config directory"));
        return false;
    }
    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder)) {
        sayFailed(turning, QStringLiteral("cannot make the folder ") + folder);
        return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size() || !file.commit()) {
        sayFailed(turning, path + QStringLiteral(": ") + file.errorString());
        return false;
    }
    return true;
}

QByteArray XdgAutostart::entryFor(const QString& program)
{
    const QString text = QStringLiteral(
        "[Desktop Entry]\n"
        "Type=Application\n"
        "Name=%1\n"
        "Exec=%2\n"
        "TryExec=%3\n"
        "Icon=%4\n"
        "Terminal=false\n"
        "X-GNOME-Autostart-enabled=true\n")
                             .arg(VellumIdentity::applicationName, escapedValue(execArgument(program)),
                                  escapedValue(program), VellumIdentity::iconName);
    return text.toUtf8();
}

QString XdgAutostart::execArgument(const QString& argument)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    QString spelled = argument;
    spelled.replace(u'%', QStringLiteral("%%"));  // field codes start with %
    const bool quoted = spelled.isEmpty() || std::any_of(spelled.cbegin(), spelled.cend(), [](QChar c) {
        return reserved.contains(c);
    });
    if (!quoted)
        return spelled;
    QString inQuotes;
    for (const QChar c : spelled) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            inQuotes += u'\\';
        inQuotes += c;
    }
    return u'"' + inQuotes + u'"';
}
