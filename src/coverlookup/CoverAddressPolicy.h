#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// Which addresses cover lookups may fetch when a player named them (mpris:artUrl), or a
// server redirected there. Any process on the session bus can claim to be TIDAL, so what
// a player names is outside input: fetched as it comes, it would have Vellum send requests
// to services on this machine and its network. Only public addresses pass. Pure: no
// network; a host given by name is resolved by the caller and its addresses judged here.
namespace CoverAddressPolicy {

// Loopback addresses are allowed too while the catalogue the user set is on loopback: a
// catalogue of their own (and every test's) serves its covers from there.
enum class Allowance { publicOnly, loopbackToo };

// The allowance that a catalogue at `catalogueBase` gives: loopbackToo when its host is
// a loopback address, in any form the resolver reads, or "localhost".
Allowance allowanceFor(const QString& catalogueBase);

enum class Verdict {
    allowed,
    resolveFirst,  // the host is a name: allowed when every address it resolves to is
    // Refused:
    notWeb,              // not http or https, or no host
    userInfo,            // a user name or password in the address
    unresolved,          // the name resolves to nothing
    unspecified,         // 0.0.0.0/8, ::
    loopback,            // 127.0.0.0/8, ::1
    linkLocal,           // 169.254.0.0/16, fe80::/10
    privateNetwork,      // 10/8, 172.16/12, 192.168/16, fc00::/7, fec0::/10
    sharedAddressSpace,  // 100.64.0.0/10, carrier-grade NAT
    multicast,           // 224.0.0.0/4, ff00::/8
    reserved,            // documentation, benchmarking, future use, broadcast, and the like
};

bool isRefusal(Verdict verdict);
// Why an address was refused, as said in the line that reports it: "it is on loopback".
QString describe(Verdict verdict);

// An address of the host of `url`: refused, allowed, or resolveFirst for a name.
Verdict classify(const QUrl& url, Allowance allowance);
// One address: allowed or why not. IPv4 addresses inside IPv6 ones (mapped, NAT64, 6to4)
// are judged as the IPv4 address they carry.
Verdict classify(const QHostAddress& address, Allowance allowance);
// The addresses a name resolved to: refused when it resolved to none, or any one of them is.
Verdict classify(const QList<QHostAddress>& resolved, Allowance allowance);

// The address a host written as a number stands for, as the system's resolver reads it:
// IPv6, dotted quads, and the shorter, octal and hexadecimal IPv4 forms ("127.1",
// "0x7f.1", "017700000001", "2130706433"). None for a name.
std::optional<QHostAddress> numericHost(const QString& host);

}  // namespace CoverAddressPolicy
