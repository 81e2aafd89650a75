#include "ToolTipText.h"

#include "VellumIdentity.h"

namespace ToolTipText {

QString escaped(QStringView plain)
{
    QString markup;
    markup.reserve(plain.size());
    for (const QChar c : plain) {
        switch (c.unicode()) {
        case u'&': markup += QLatin1String("&amp;"); break;
        case u'<': markup += QLatin1String("&lt;"); break;
        case u'>': markup += QLatin1String("&gt;"); break;
        case u'"': markup += QLatin1String("&quot;"); break;
        case u'\'': markup += QLatin1String("&#39;"); break;
        default: markup += c; break;
        }
    }
    return markup;
}

QString notifierDescription(const QString& title)
{
    qsizetype start = 0;
    while (start < title.size() && title.at(start).isSpace())
        ++start;
    return escaped(QStringView(title).sliced(start));
}

QString trayToolTip(const QString& title)
{
    const QString trimmed = title.trimmed();
    // A leading tag of Qt's own makes the tooltip rich text whatever follows; "pre" keeps
    // the title's spaces as they are.
    const QString shown = trimmed.isEmpty() ? VellumIdentity::applicationName : trimmed;
    return QLatin1String("<p style=\"white-space:pre\">") + escaped(shown) + QLatin1String("</p>");
}

}  // namespace ToolTipText
