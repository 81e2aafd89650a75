#include "AdapterProgram.h"

#include "AdapterClient.h"
#include "Wait.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace AdapterProgram {

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

QString script()
{
    return QStringLiteral(VELLUM_ADAPTER_DIR) + u"/mediaremote-adapter.pl"_s;
}

QString framework()
{
    return QStringLiteral(VELLUM_ADAPTER_DIR) + u"/MediaRemoteAdapter.framework"_s;
}

QString helper()
{
    return framework() + u"/mpris-now-playing"_s;
}

Stream::Stream()
{
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] {
        while (m_process.canReadLine()) {
            const QJsonObject envelope = QJsonDocument::fromJson(m_process.readLine()).object();
            EXPECT_EQ(envelope.value(u"type"_s).toString(), u"data"_s);
            m_payloads.push_back(envelope.value(u"payload"_s).toObject());
        }
    });
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QString::fromLatin1(AdapterClient::perlPath),
        {script(), framework(), u"stream"_s, u"--no-diff"_s, u"--debounce=200"_s});
}

Stream::~Stream()
{
    m_process.terminate();
    m_process.waitForFinished(5000);
}

std::optional<QJsonObject> Stream::waitFor(const std::function<bool(const QJsonObject&)>& accept, std::size_t from,
    std::chrono::milliseconds timeout)
{
    std::optional<QJsonObject> found;
    waitUntil(
        [&] {
            for (std::size_t i = from; i < m_payloads.size(); ++i) {
                if (accept(m_payloads[i])) {
                    found = m_payloads[i];
                    return true;
                }
            }
            return false;
        },
        timeout);
    return found;
}

std::optional<QJsonObject> Stream::waitForTitle(const QString& text, std::size_t from,
    std::chrono::milliseconds timeout)
{
    return waitFor([&](const QJsonObject& payload) { return payload.value(u"title"_s).toString() == text; }, from,
        timeout);
}

int runOnce(const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QString::fromLatin1(AdapterClient::perlPath), QStringList{script(), framework()} + arguments);
    EXPECT_TRUE(waitUntil([&] { return process.state() == QProcess::NotRunning; }));
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

}  // namespace AdapterProgram
