#pragma once

#include "CoverAddressPolicy.h"
#include "CoverNetwork.h"

#include <QNetworkAccessManager>

// The cover lookup module's network half: Qt's network manager, made with it on the
// artwork thread, for requests, and the system's resolver, through Qt's lookup threads,
// for the hosts whose addresses are judged.
class CoverNetworkSession final : public CoverNetwork {
public:
    explicit CoverNetworkSession(const QString& catalogueBase);

    QObject* get(Request request) override;
    void abort(QObject* request) override;
    void judge(const QUrl& url, QObject* context, std::function<void(std::optional<QString> refusal)> then) override;

private:
    const CoverAddressPolicy::Allowance m_allowance;
    QNetworkAccessManager m_manager;
};
