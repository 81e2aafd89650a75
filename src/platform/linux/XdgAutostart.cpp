#include "XdgAutostart.h"

#include "LinuxLogging.h"
#include "VellumIdentity.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString autostartFolder = QStringLiteral("autostart");
// An autostart entry is a few lines; anything much larger is not one of ours to read.
constexpr qint64 maximumEntryBytes = 64 * 1024;

QString entryName()
{
    return VellumIdentity::applicationId + QStringLiteral(".desktop");
}

QString entryIn(const QString& configDirectory)
{
    return QDir(configDirectory).filePath(autostartFolder + u'/' + entryName());
}

void sayFailed(const char* turning, const QString& what)
{
    qCWarning(vellumLinux, "cannot turn %s Start at Login: %s", turning, qUtf8Printable(what));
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

// A value of the string type as written: its escapes undone.
QString unescapedValue(const QString& value)
{
    QString plain;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\' || i + 1 == value.size()) {
            plain += value[i];
            continue;
        }
        switch (value[++i].unicode()) {
        case u's': plain += u' '; break;
        case u'n': plain += u'\n'; break;
        case u't': plain += u'\t'; break;
        case u'r': plain += u'\r'; break;
        default: plain += value[i];
        }
    }
    return plain;
}

// The program an Exec value starts: its first argument, unquoted as desktops read it.
QString execProgram(const QString& exec)
{
    QString program;
    if (exec.startsWith(u'"')) {
        for (qsizetype i = 1; i < exec.size() && exec[i] != u'"'; ++i) {
            if (exec[i] == u'\\' && i + 1 < exec.size())
                ++i;
            program += exec[i];
        }
    } else {
        program = exec.section(u' ', 0, 0);
    }
    return program.replace(QStringLiteral("%%"), QStringLiteral("%"));
}

// The keys of the [Desktop Entry] group that decide whether an entry starts anything.
struct MainGroup {
    QString exec;
    bool hidden = false;
};

MainGroup mainGroupOf(const QByteArray& entry)
{
    MainGroup group;
    bool inMainGroup = false;
    for (const QByteArray& raw : entry.split('\n')) {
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
        if (key == "Exec")
            group.exec = unescapedValue(QString::fromUtf8(value));
        else if ((key == "Hidden" && value == "true") || (key == "X-GNOME-Autostart-enabled" && value == "false"))
            group.hidden = true;
    }
    return group;
}

// The entry at `path` if it is a regular file, read without blocking: through a link only
// where `followLink` (never a FIFO or device, whatever the name).
std::optional<QByteArray> readRegularFile(const QString& path, bool followLink)
{
    const int descriptor =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
    if (descriptor < 0)
        return std::nullopt;
    struct stat status {};
    QFile file;
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)
        || !file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return std::nullopt;
    }
    return file.read(maximumEntryBytes);
}

// What is at `path`, the link itself where there is one (as lstat sees it).
enum class Found { nothing, regularFile, link, other };

Found foundAt(const QString& path)
{
    const QFileInfo info(path);
    if (info.isSymLink())  // dangling too
        return Found::link;
    if (!info.exists())
        return Found::nothing;
    return info.isFile() ? Found::regularFile : Found::other;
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
    return entryIn(m_configDirectories.constFirst());
}

bool XdgAutostart::isOn() const
{
    // The first entry of that name decides: the user's hides the system's.
    const QString userEntry = entryPath();
    const Found found = foundAt(userEntry);
    m_linkSaid = m_linkSaid && found == Found::link;  // a link made again is said again
    switch (found) {
    case Found::nothing: break;
    case Found::regularFile: return startsProgram(readRegularFile(userEntry, false).value_or(QByteArray()));
    case Found::link: sayLinkOnce(); return false;
    case Found::other: return false;
    }
    // The system's entries are packages' and the administrator's: read through links, as
    // packages often link them to the application's own entry.
    for (qsizetype i = 1; i < m_configDirectories.size(); ++i) {
        const QString path = entryIn(m_configDirectories[i]);
        if (!QFileInfo::exists(path))
            continue;
        const std::optional<QByteArray> entry = readRegularFile(path, true);
        return entry && startsProgram(*entry);
    }
    return false;
}

bool XdgAutostart::startsProgram(const QByteArray& entry) const
{
    const MainGroup group = mainGroupOf(entry);
    const QString program = execProgram(group.exec);
    // A system's entry names the program as the desktop finds it on PATH.
    const bool vellum = !program.isEmpty()
        && (program == m_program || QFileInfo(program).fileName() == QFileInfo(m_program).fileName());
    return vellum && !group.hidden;
}

void XdgAutostart::sayLinkOnce() const
{
    if (std::exchange(m_linkSaid, true))
        return;
    qCWarning(vellumLinux, "Start at Login shows off and stays as it is: %s is a link, which Vellum leaves alone",
        qUtf8Printable(entryPath()));
}

bool XdgAutostart::setOn(bool on)
{
    const char* const turning = on ? "on" : "off";
    const QString path = entryPath();
    switch (foundAt(path)) {
    case Found::link:
        sayLinkOnce();  // also when the menu showed it: one line for the link, however often it is clicked
        return false;
    case Found::other:
        sayFailed(turning, path + QStringLiteral(" is not a regular file, which Vellum leaves alone"));
        return false;
    case Found::regularFile:
        if (QFile entry(path); !on && !entry.remove()) {
            sayFailed(turning, path + QStringLiteral(": ") + entry.errorString());
            return false;
        }
        break;
    case Found::nothing: break;
    }
    if (on)
        return writeEntry(entryFor(m_program), turning);
    // An entry of the system's still starts Vellum: the user's own says it must not.
    if (isOn())
        return writeEntry(QByteArrayLiteral("[Desktop Entry]\nType=Application\nHidden=true\n"), turning);
    return true;
}

bool XdgAutostart::writeEntry(const QByteArray& contents, const char* turning) const
{
    const QString path = entryPath();
    if (path.isEmpty()) {
        sayFailed(turning, QStringLiteral("the desktop names no config directory"));
        return false;
    }
    // The folder is followed where it is a link: users who keep their dotfiles in a
    // repository link it in, and it is theirs either way. Only the entry must be a file of
    // its own.
    const QString folder = QFileInfo(path).path();
    if (!QDir().mkpath(folder)) {
        sayFailed(turning, QStringLiteral("cannot make the folder ") + folder);
        return false;
    }
    // Written beside it under another name and renamed over it: rename replaces the name
    // itself, so a link made there meanwhile is replaced, never written through.
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral(".") + entryName() + QStringLiteral(".XXXXXX")));
    if (!file.open() || file.write(contents) != contents.size() || !file.flush()
        || !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther)) {
        sayFailed(turning, folder + QStringLiteral(": ") + file.errorString());
        return false;
    }
    if (::fsync(file.handle()) != 0) {
        sayFailed(turning, file.fileName() + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    if (std::rename(QFile::encodeName(file.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
        sayFailed(turning, path + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    file.setAutoRemove(false);  // it is the entry now
    return true;
}

QByteArray XdgAutostart::entryFor(const QString& program)
{
    const QString text = QStringLiteral("[Desktop Entry]\n"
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
    const bool quoted = spelled.isEmpty()
        || std::any_of(spelled.cbegin(), spelled.cend(), [](QChar c) { return reserved.contains(c); });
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
