#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <optional>

// The network half of cover lookups, as the artwork thread's worker (ArtworkLookupWorker)
// uses it: HTTP requests with bounded answers, and the judgement of the addresses they go
// to (CoverAddressPolicy), hosts resolved first. It is made by the cover lookup module
// (src/coverlookup), which alone links Qt's network library, loaded on the first lookup
// (CoverNetworkModule): a Vellum at rest never maps it. Everything is confined to the
// thread that made it; every callback is called there. It says nothing itself: what it
// refuses, it tells, and the worker says.
class CoverNetwork {
public:
    // What the module and the program must agree on; bumped whenever this class changes,
    // so that a module built before is refused rather than called wrongly.
    static constexpr int interfaceVersion = 1;

    // Calls `allow` with whether a redirect from `from` to `to` of the request in flight
    // may be followed. `request` is the request's handle (get()), gone when it ends.
    using RedirectCheck =
        std::function<void(QObject* request, const QUrl& from, const QUrl& to, std::function<void(bool)> allow)>;

    struct Request {
        QUrl url;
        qint64 maxBytes = 0;  // the answer's body is refused past this
        // How long it may go without receiving anything, and how long it may take in all.
        std::chrono::milliseconds transferTimeout{0};
        std::chrono::milliseconds deadline{0};
        RedirectCheck redirect;
        // An answer refused for its size or its duration: where from, and why.
        std::function<void(const QUrl& url, const QString& reason)> refused;
        // The body, or none: failed, refused or aborted. Called once, as the request ends.
        std::function<void(std::optional<QByteArray> body)> done;
    };

    virtual ~CoverNetwork() = default;

    // Starts `request`: no cookies, no cache, redirects only as `request.redirect` allows.
    // Returns its handle, a QObject that is deleted once it has ended.
    virtual QObject* get(Request request) = 0;
    // Ends the request in flight: it is done with none.
    virtual void abort(QObject* request) = 0;
    // Calls `then` with none when `url` may be fetched, else with why not ("it is on
    // loopback"), once its host is resolved if it is a name; unless `context` is gone by
    // then. Loopback addresses pass while the catalogue is on loopback.
    virtual void judge(const QUrl& url, QObject* context, std::function<void(std::optional<QString> refusal)> then) = 0;
};

// The module's entry point, found by this name: the program never links it. Beside it the
// module exports VellumModules' version, CoverNetwork::interfaceVersion as built.
extern "C" {
// A network half for lookups at the catalogue `catalogueBase`, owned by the caller.
CoverNetwork* vellum_cover_network_make(const QString& catalogueBase);
}
inline constexpr const char* coverNetworkMakeSymbol = "vellum_cover_network_make";
