/*
 * Judges web addresses in two stages. The URL overload of classify settles scheme, credentials and
 * hosts written as numbers, and answers resolveFirst for a name; the caller then resolves the name
 * and passes the result to the list overload. Both end in the overload for one address, which
 * unwraps embedded IPv4 and walks a table of ranges. allowanceFor runs the same code on the
 * catalogue's host, and its answer is meant to be passed to each later classify call.
 */
#include "CoverAddressPolicy.h"

#include <arpa/inet.h>

#include <vector>

namespace CoverAddressPolicy {

namespace {

struct Range {
    std::pair<QHostAddress, int> subnet;
    Verdict verdict;
};

Range range(const char* subnet, Verdict verdict)
{
    // Text that parseSubnet can't read yields a null address and length -1, which no address
    // matches: a mistyped range drops out silently.
    return {QHostAddress::parseSubnet(QString::fromLatin1(subnet)), verdict};
}

// Every range that is not the public internet; the first that holds an address decides.
const std::vector<Range>& nonPublicRanges()
{
    // Order matters where ranges overlap: ::/96 also holds :: and ::1, so their /128 entries come
    // before it. Were ::/96 first, ::1 would be reserved, and loopbackToo could not excuse it.
    static const std::vector<Range> ranges{
        range("0.0.0.0/8", Verdict::unspecified),
        range("10.0.0.0/8", Verdict::privateNetwork),
        range("100.64.0.0/10", Verdict::sharedAddressSpace),
        range("127.0.0.0/8", Verdict::loopback),
        range("169.254.0.0/16", Verdict::linkLocal),
        range("172.16.0.0/12", Verdict::privateNetwork),
        range("192.0.0.0/24", Verdict::reserved),
        range("192.0.2.0/24", Verdict::reserved),
        range("192.168.0.0/16", Verdict::privateNetwork),
        range("198.18.0.0/15", Verdict::reserved),
        range("198.51.100.0/24", Verdict::reserved),
        range("203.0.113.0/24", Verdict::reserved),
        range("224.0.0.0/4", Verdict::multicast),
        range("240.0.0.0/4", Verdict::reserved),
        range("::/128", Verdict::unspecified),
        range("::1/128", Verdict::loopback),
        range("::/96", Verdict::reserved),  // IPv4-compatible, long deprecated
        range("64:ff9b:1::/48", Verdict::reserved),
        range("100::/64", Verdict::reserved),
        range("2001:db8::/32", Verdict::reserved),
        range("fc00::/7", Verdict::privateNetwork),
        range("fe80::/10", Verdict::linkLocal),
        range("fec0::/10", Verdict::privateNetwork),
        range("ff00::/8", Verdict::multicast),
    };
    return ranges;
}

// The IPv4 address an IPv6 one carries, for the forms that reach it: IPv4-mapped
// (::ffff:a.b.c.d), the NAT64 well-known prefix (64:ff9b::a.b.c.d) and 6to4 (2002:AABB:CCDD::).
std::optional<quint32> embeddedIPv4(const QHostAddress& address)
{
    if (address.protocol() != QAbstractSocket::IPv6Protocol)
        return std::nullopt;
    const Q_IPV6ADDR bytes = address.toIPv6Address();
    // Widened before shifting: a byte of 128 or more moved up 24 bits would not fit an int.
    const auto at = [&](int i) { return quint32(bytes[i]); };
    const auto word = [&](int i) { return at(i) << 24 | at(i + 1) << 16 | at(i + 2) << 8 | at(i + 3); };
    if (address.isInSubnet(QHostAddress::parseSubnet(QStringLiteral("::ffff:0:0/96")))
        || address.isInSubnet(QHostAddress::parseSubnet(QStringLiteral("64:ff9b::/96"))))
        return word(12);
    // The IPv4 address follows the 16-bit prefix, in bytes 2 to 5: 2002:7f00:1:: carries 7f 00 00
    // 01, which is 127.0.0.1.
    if (address.isInSubnet(QHostAddress::parseSubnet(QStringLiteral("2002::/16"))))
        return word(2);
    return std::nullopt;
}

}  // namespace

Allowance allowanceFor(const QString& catalogueBase)
{
    const QString host = QUrl(catalogueBase).host();
    // Names are not resolved here, so the localhost ones are recognised by their text.
    if (host == u"localhost" || host.endsWith(u".localhost"))
        return Allowance::loopbackToo;
    const std::optional<QHostAddress> address = numericHost(host);
    return address && classify(*address, Allowance::publicOnly) == Verdict::loopback ? Allowance::loopbackToo
                                                                                     : Allowance::publicOnly;
}

bool isRefusal(Verdict verdict)
{
    // resolveFirst is neither a refusal nor permission: the resolved addresses must still be
    // judged.
    return verdict != Verdict::allowed && verdict != Verdict::resolveFirst;
}

QString describe(Verdict verdict)
{
    switch (verdict) {
    case Verdict::allowed: return QStringLiteral("it is allowed");
    case Verdict::resolveFirst: return QStringLiteral("its host is yet to be resolved");
    case Verdict::notWeb: return QStringLiteral("it is not an http or https address");
    case Verdict::userInfo: return QStringLiteral("it carries a user name or password");
    case Verdict::unresolved: return QStringLiteral("its host resolves to no address");
    case Verdict::unspecified: return QStringLiteral("it is the unspecified address");
    case Verdict::loopback: return QStringLiteral("it is on loopback");
    case Verdict::linkLocal: return QStringLiteral("it is link-local");
    case Verdict::privateNetwork: return QStringLiteral("it is on a private network");
    case Verdict::sharedAddressSpace: return QStringLiteral("it is in the carrier-grade NAT range");
    case Verdict::multicast: return QStringLiteral("it is a multicast address");
    case Verdict::reserved: return QStringLiteral("it is a reserved address");
    }
    return {};
}

Verdict classify(const QUrl& url, Allowance allowance)
{
    const QString scheme = url.scheme();
    // QUrl keeps schemes in lower case, so "HTTP" passes too.
    if (!url.isValid() || (scheme != u"http" && scheme != u"https") || url.host().isEmpty())
        return Verdict::notWeb;
    if (!url.userName().isEmpty() || !url.password().isEmpty() || !url.userInfo().isEmpty())
        return Verdict::userInfo;
    const std::optional<QHostAddress> address = numericHost(url.host());
    return address ? classify(*address, allowance) : Verdict::resolveFirst;
}

Verdict classify(const QHostAddress& address, Allowance allowance)
{
    if (const std::optional<quint32> carried = embeddedIPv4(address))
        return classify(QHostAddress(*carried), allowance);
    // A null address matches no range and would otherwise fall through to allowed.
    if (address.protocol() != QAbstractSocket::IPv4Protocol && address.protocol() != QAbstractSocket::IPv6Protocol)
        return Verdict::unresolved;
    for (const Range& range : nonPublicRanges()) {
        if (address.isInSubnet(range.subnet)) {
            // The allowance lifts loopback alone; private and link-local ranges stay refused under
            // it.
            const bool excused = range.verdict == Verdict::loopback && allowance == Allowance::loopbackToo;
            return excused ? Verdict::allowed : range.verdict;
        }
    }
    return Verdict::allowed;
}

Verdict classify(const QList<QHostAddress>& resolved, Allowance allowance)
{
    // Without this check an empty list would pass the loop and count as allowed.
    if (resolved.isEmpty())
        return Verdict::unresolved;
    for (const QHostAddress& address : resolved) {
        if (const Verdict verdict = classify(address, allowance); verdict != Verdict::allowed)
            return verdict;
    }
    return Verdict::allowed;
}

std::optional<QHostAddress> numericHost(const QString& host)
{
    const QHostAddress address(host);
    if (!address.isNull())
        return address;
    // What getaddrinfo() accepts as an IPv4 number: inet_aton()'s forms, which include
    // the shortened, octal and hexadecimal ones that QHostAddress leaves to it.
    const QByteArray ascii = host.toLatin1();
    in_addr parsed{};
    // toLatin1() replaces characters it can't hold, so the round trip rejects hosts it altered. In
    // "0x7f.1" the last part fills the remaining 24 bits, giving 127.0.0.1.
    if (host.isEmpty() || QString::fromLatin1(ascii) != host || ::inet_aton(ascii.constData(), &parsed) == 0)
        return std::nullopt;
    return QHostAddress(ntohl(parsed.s_addr));
}

}  // namespace CoverAddressPolicy
