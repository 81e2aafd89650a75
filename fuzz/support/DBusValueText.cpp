#include "DBusValueText.h"

#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <charconv>
#include <cstdlib>
#include <string>

namespace DBusValueText {

namespace {

// Deep enough to pass the helper's own depth limit, shallow enough to stay quick.
constexpr int maximumNesting = 40;

struct Line {
    int indent = 0;
    std::string_view name, type, value;
};

// Splits off the text before the first space (all of it when there is none).
std::string_view word(std::string_view& rest)
{
    const std::size_t space = rest.find(' ');
    const std::string_view first = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    return first;
}

std::vector<Line> lines(std::string_view text)
{
    std::vector<Line> result;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view rest = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        Line line;
        while (!rest.empty() && rest.front() == ' ') {
            ++line.indent;
            rest.remove_prefix(1);
        }
        line.name = word(rest);
        line.type = word(rest);
        line.value = rest;
        result.push_back(line);
    }
    return result;
}

QString text(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

template <typename Integer>
Integer integer(std::string_view digits)
{
    Integer value{};
    std::from_chars(digits.data(), digits.data() + digits.size(), value);
    return value;
}

double floating(std::string_view digits)
{
    // strtod rather than from_chars: it also reads "nan", "inf" and hexadecimal forms.
    return std::strtod(std::string(digits).c_str(), nullptr);
}

class Reader {
public:
    explicit Reader(std::string_view text)
        : m_lines(lines(text))
    {
    }

    std::vector<Entry> topLevel()
    {
        std::vector<Entry> entries;
        while (m_next < m_lines.size()) {
            const Line line = m_lines[m_next++];
            entries.push_back({text(line.name), value(line, line.type, 0)});
        }
        return entries;
    }

private:
    // The value of `line` read as `type`; containers take the deeper lines after it.
    QVariant value(const Line& line, std::string_view type, int nesting)
    {
        if (nesting > maximumNesting)
            return {};
        if (type.starts_with('v'))
            return QVariant::fromValue(QDBusVariant(value(line, type.substr(1), nesting + 1)));
        if (type == "a{sv}") {
            QVariantMap entries;
            while (const Line* child = deeperThan(line)) {
                entries.insert(text(child->name), value(*child, child->type, nesting + 1));
            }
            return entries;
        }
        if (type == "av") {
            QVariantList items;
            while (const Line* child = deeperThan(line))
                items.append(value(*child, child->type, nesting + 1));
            return items;
        }
        if (type == "as") {
            QStringList items;
            std::string_view rest = line.value;
            while (true) {
                const std::size_t bar = rest.find('|');
                items.append(text(rest.substr(0, bar)));
                if (bar == std::string_view::npos)
                    break;
                rest.remove_prefix(bar + 1);
            }
            return items;
        }
        if (type.size() != 1)
            return {};
        switch (type.front()) {
        case 's': return text(line.value);
        case 'o': return QVariant::fromValue(QDBusObjectPath(text(line.value)));
        case 'x': return integer<qlonglong>(line.value);
        case 't': return integer<qulonglong>(line.value);
        case 'i': return integer<int>(line.value);
        case 'u': return integer<uint>(line.value);
        case 'n': return QVariant::fromValue(integer<short>(line.value));
        case 'q': return QVariant::fromValue(integer<ushort>(line.value));
        case 'y': return QVariant::fromValue(integer<uchar>(line.value));
        case 'd': return floating(line.value);
        case 'b': return line.value == "true";
        default: return {};
        }
    }

    // The next line when it is indented deeper than `parent` (and moves past it).
    const Line* deeperThan(const Line& parent)
    {
        if (m_next >= m_lines.size() || m_lines[m_next].indent <= parent.indent)
            return nullptr;
        return &m_lines[m_next++];
    }

    std::vector<Line> m_lines;
    std::size_t m_next = 0;
};

}  // namespace

std::vector<Entry> parse(std::string_view text)
{
    return Reader(text).topLevel();
}

}  // namespace DBusValueText
