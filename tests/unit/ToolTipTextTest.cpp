// A player's title in the status item's tooltips, which read markup: each of its characters
// shows as itself.

#include "ToolTipText.h"

#include <QRegularExpression>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

// What a reader of rich text shows for `markup`, and whether it holds an image to load.
struct Shown {
    QString text;
    bool hasImage = false;
};

Shown shown(const QString& markup)
{
    QTextDocument document;
    document.setHtml(markup);
    Shown result{document.toPlainText()};
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto fragment = block.begin(); !fragment.atEnd(); ++fragment)
            result.hasImage = result.hasImage || fragment.fragment().charFormat().isImageFormat();
    }
    return result;
}

TEST(ToolTipTextTest, HostileTitlesShowAsTheirCharactersInBothTooltips)
{
    const struct {
        QString title;
        QString description;  // the StatusNotifierItem's, exactly
    } cases[] = {
        {u" <b>x</b>"_s, u"&lt;b&gt;x&lt;/b&gt;"_s},
        {u" a & b"_s, u"a &amp; b"_s},
        {u" <img src=\"/nonexistent\">"_s, u"&lt;img src=&quot;/nonexistent&quot;&gt;"_s},
        {u" x < y"_s, u"x &lt; y"_s},
        {u" \"quoted\" and 'single'"_s, u"&quot;quoted&quot; and &#39;single&#39;"_s},
        {u" &amp; already"_s, u"&amp;amp; already"_s},
        {u" Song \u2014 Artist"_s, u"Song \u2014 Artist"_s},
        {u"   two  spaces"_s, u"two  spaces"_s},
    };
    for (const auto& c : cases) {
        const QString plain = c.title.trimmed();
        SCOPED_TRACE(plain.toStdString());

        const QString description = ToolTipText::notifierDescription(c.title);
        EXPECT_EQ(description.toStdString(), c.description.toStdString());
        // A host that reads it as HTML folds runs of spaces into one (Pango keeps them).
        EXPECT_EQ(shown(description).text.toStdString(), QString(plain).replace(QRegularExpression(u" +"_s), u" "_s).toStdString());
        EXPECT_FALSE(shown(description).hasImage);

        // Qt reads the tray icon's tooltip as rich text only when it looks like some.
        const QString tray = ToolTipText::trayToolTip(c.title);
        EXPECT_TRUE(Qt::mightBeRichText(tray)) << tray.toStdString();
        EXPECT_EQ(shown(tray).text.toStdString(), plain.toStdString());
        EXPECT_FALSE(shown(tray).hasImage);
    }
    EXPECT_EQ(shown(ToolTipText::trayToolTip(u"  "_s)).text.toStdString(), "Vellum");
    EXPECT_TRUE(ToolTipText::notifierDescription(QString()).isEmpty());
}

}  // namespace
