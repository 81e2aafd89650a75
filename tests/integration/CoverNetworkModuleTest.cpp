// The cover lookup module that cannot be used: missing, no library, or built for another
// CoverNetwork. Each is said in one warning line, at the first lookup that needs it; every
// lookup is answered with none, and the catalogue hears nothing.

#include "ArtworkProvider.h"
#include "LoopbackHttpServer.h"
#include "QtPrinters.h"
#include "Records.h"
#include "StandardErrorCapture.h"
#include "Wait.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;

struct UnusableModule {
    const char* name;
    QString (*path)(const QTemporaryDir& directory);
    const char* said;  // what the warning line says of it
};

const UnusableModule unusableModules[] = {
    {"missing", [](const QTemporaryDir& directory) { return directory.filePath(u"none.so"_s); }, "is missing"},
    {"noLibrary",
        [](const QTemporaryDir& directory) {
            QFile file(directory.filePath(u"text.so"_s));
            return file.open(QIODevice::WriteOnly) && file.write("not a library\n") > 0 ? file.fileName() : QString();
        },
        "does not load"},
    {"stale", [](const QTemporaryDir&) { return QStringLiteral(VELLUM_STALE_COVER_LOOKUP); },
        "is from another build of Vellum"},
};

void PrintTo(const UnusableModule& module, std::ostream* os)
{
    *os << module.name;
}

class CoverNetworkModuleTest : public testing::TestWithParam<UnusableModule> {};

TEST_P(CoverNetworkModuleTest, isSaidOnceAndLookupsAnswerNone)
{
    QTemporaryDir directory;
    const QString module = GetParam().path(directory);
    ASSERT_FALSE(module.isEmpty());
    LoopbackHttpServer catalogue;
    StandardErrorCapture errors;
    QObject receiver;
    std::vector<bool> answered;  // with an image
    {
        ArtworkProvider provider(
            {.catalogueUrl = catalogue.baseUrl(), .searchPace = TokenBucket::unlimited, .networkModule = module});
        // Two albums the catalogue would be searched for, each with a cover of the player's own.
        for (const QString& album : {u"One"_s, u"Two"_s}) {
            NowPlaying record = tidalRecord(u"Band"_s, album, album);
            record.artworkURL = catalogue.url(u"/cover.png"_s);
            const std::size_t before = answered.size();
            provider.highResArtwork(record, &receiver,
                [&](const std::optional<QImage>& image) { answered.push_back(image.has_value()); });
            ASSERT_TRUE(waitUntil([&] { return answered.size() > before; }));
        }
    }
    const QString said = errors.text();
    EXPECT_EQ(answered, (std::vector<bool>{false, false}));
    EXPECT_EQ(said.count(u"cover lookup: no covers are looked up"_s), 1) << said.toStdString();
    EXPECT_TRUE(said.contains(module + u' ' + QString::fromLatin1(GetParam().said))) << said.toStdString();
    EXPECT_EQ(catalogue.requests().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Modules, CoverNetworkModuleTest, testing::ValuesIn(unusableModules),
    [](const testing::TestParamInfo<UnusableModule>& module) { return std::string(module.param.name); });

}  // namespace
