// Which cover addresses a player (or a redirect) may send Vellum to: judged as pure
// functions, so that no address here is ever contacted.

#include "CoverAddressPolicy.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using CoverAddressPolicy::Allowance;
using CoverAddressPolicy::Verdict;

const char* name(Verdict verdict)
{
    switch (verdict) {
    case Verdict::allowed: return "allowed";
    case Verdict::resolveFirst: return "resolveFirst";
    case Verdict::notWeb: return "notWeb";
    case Verdict::userInfo: return "userInfo";
    case Verdict::unresolved: return "unresolved";
    case Verdict::unspecified: return "unspecified";
    case Verdict::loopback: return "loopback";
    case Verdict::linkLocal: return "linkLocal";
    case Verdict::privateNetwork: return "privateNetwork";
    case Verdict::sharedAddressSpace: return "sharedAddressSpace";
    case Verdict::multicast: return "multicast";
    case Verdict::reserved: return "reserved";
    }
    return "?";
}

struct AddressCase {
    const char* address;
    Allowance allowance;
    Verdict verdict;
};

void PrintTo(const AddressCase& c, std::ostream* os)
{
    *os << c.address << (c.allowance == Allowance::loopbackToo ? " (loopback allowed)" : "");
}

class CoverAddressTest : public testing::TestWithParam<AddressCase> {};

TEST_P(CoverAddressTest, isJudgedAsTheResolverReadsIt)
{
    const QUrl url(QString::fromUtf8(GetParam().address), QUrl::StrictMode);
    EXPECT_STREQ(name(CoverAddressPolicy::classify(url, GetParam().allowance)), name(GetParam().verdict));
}

constexpr Allowance publicOnly = Allowance::publicOnly;
constexpr Allowance loopbackToo = Allowance::loopbackToo;

INSTANTIATE_TEST_SUITE_P(Addresses, CoverAddressTest, testing::Values(
    // Public addresses pass; names are resolved first.
    AddressCase{"http://93.184.216.34/cover.png", publicOnly, Verdict::allowed},
    AddressCase{"https://[2606:2800:220:1:248:1893:25c8:1946]/a.jpg", publicOnly, Verdict::allowed},
    AddressCase{"http://172.32.0.1/", publicOnly, Verdict::allowed},
    AddressCase{"http://100.128.0.1/", publicOnly, Verdict::allowed},
    AddressCase{"http://[::ffff:8.8.8.8]/", publicOnly, Verdict::allowed},
    AddressCase{"https://is1-ssl.mzstatic.com/image/thumb/a.jpg", publicOnly, Verdict::resolveFirst},
    AddressCase{"http://localhost:8080/", publicOnly, Verdict::resolveFirst},
    // Loopback, in every form the resolver reads.
    AddressCase{"http://127.0.0.1:8080/admin?token=x", publicOnly, Verdict::loopback},
    AddressCase{"http://127.255.255.254/", publicOnly, Verdict::loopback},
    AddressCase{"http://127.1/", publicOnly, Verdict::loopback},
    AddressCase{"http://2130706433/", publicOnly, Verdict::loopback},
    AddressCase{"http://0x7f.1/", publicOnly, Verdict::loopback},
    AddressCase{"http://0x7f000001/", publicOnly, Verdict::loopback},
    AddressCase{"http://017700000001/", publicOnly, Verdict::loopback},
    AddressCase{"http://0177.0.0.1/", publicOnly, Verdict::loopback},
    AddressCase{"http://[::1]:631/", publicOnly, Verdict::loopback},
    AddressCase{"http://[::ffff:127.0.0.1]/", publicOnly, Verdict::loopback},
    AddressCase{"http://[::ffff:7f00:1]/", publicOnly, Verdict::loopback},
    AddressCase{"http://[64:ff9b::7f00:1]/", publicOnly, Verdict::loopback},
    AddressCase{"http://[2002:7f00:1::]/", publicOnly, Verdict::loopback},
    // The rest of what is not the public internet.
    AddressCase{"http://0.0.0.0:80/", publicOnly, Verdict::unspecified},
    AddressCase{"http://0/", publicOnly, Verdict::unspecified},
    AddressCase{"http://[::]/", publicOnly, Verdict::unspecified},
    AddressCase{"http://10.0.0.1/", publicOnly, Verdict::privateNetwork},
    AddressCase{"http://172.16.0.1/", publicOnly, Verdict::privateNetwork},
    AddressCase{"http://172.31.255.255/", publicOnly, Verdict::privateNetwork},
    AddressCase{"http://192.168.1.1/", publicOnly, Verdict::privateNetwork},
    AddressCase{"http://3232235777/", publicOnly, Verdict::privateNetwork},  // 192.168.1.1
    AddressCase{"http://[fd12:3456::1]/", publicOnly, Verdict::privateNetwork},
    AddressCase{"http://[::ffff:10.0.0.1]/", publicOnly, Verdict::privateNetwork},
    AddressCase{"http://169.254.169.254/latest/meta-data/", publicOnly, Verdict::linkLocal},
    AddressCase{"http://[fe80::1]/", publicOnly, Verdict::linkLocal},
    AddressCase{"http://100.64.0.1/", publicOnly, Verdict::sharedAddressSpace},
    AddressCase{"http://100.127.255.255/", publicOnly, Verdict::sharedAddressSpace},
    AddressCase{"http://224.0.0.251/", publicOnly, Verdict::multicast},
    AddressCase{"http://[ff02::1]/", publicOnly, Verdict::multicast},
    AddressCase{"http://255.255.255.255/", publicOnly, Verdict::reserved},
    AddressCase{"http://192.0.2.1/", publicOnly, Verdict::reserved},
    AddressCase{"http://[2001:db8::1]/", publicOnly, Verdict::reserved},
    AddressCase{"http://[::7f00:1]/", publicOnly, Verdict::reserved},
    // Credentials, and what is not a web address, are refused whatever the host.
    AddressCase{"http://user:pass@93.184.216.34/", publicOnly, Verdict::userInfo},
    AddressCase{"http://user@is1-ssl.mzstatic.com/", publicOnly, Verdict::userInfo},
    AddressCase{"http://:secret@93.184.216.34/", publicOnly, Verdict::userInfo},
    AddressCase{"ftp://93.184.216.34/cover.png", publicOnly, Verdict::notWeb},
    AddressCase{"file:///etc/passwd", publicOnly, Verdict::notWeb},
    // With a catalogue on loopback, loopback is allowed, and nothing else is.
    AddressCase{"http://127.0.0.1:8080/cover.png", loopbackToo, Verdict::allowed},
    AddressCase{"http://2130706433/", loopbackToo, Verdict::allowed},
    AddressCase{"http://[::1]/", loopbackToo, Verdict::allowed},
    AddressCase{"http://192.168.1.1/", loopbackToo, Verdict::privateNetwork},
    AddressCase{"http://169.254.169.254/", loopbackToo, Verdict::linkLocal},
    AddressCase{"http://user:pass@127.0.0.1/", loopbackToo, Verdict::userInfo}
), [](const testing::TestParamInfo<AddressCase>& param) { return std::to_string(param.index); });

TEST(CoverAddressPolicyTest, aNameIsRefusedWhenAnyAddressItResolvesToIs)
{
    const auto classify = [](QStringList addresses, Allowance allowance) {
        QList<QHostAddress> resolved;
        for (const QString& address : addresses)
            resolved.append(QHostAddress(address));
        return name(CoverAddressPolicy::classify(resolved, allowance));
    };
    EXPECT_STREQ(classify({}, publicOnly), "unresolved");
    EXPECT_STREQ(classify({u"93.184.216.34"_s, u"2606:2800:220:1::1"_s}, publicOnly), "allowed");
    EXPECT_STREQ(classify({u"93.184.216.34"_s, u"10.0.0.1"_s}, publicOnly), "privateNetwork");
    EXPECT_STREQ(classify({u"127.0.0.1"_s, u"::1"_s}, publicOnly), "loopback");
    EXPECT_STREQ(classify({u"127.0.0.1"_s, u"::1"_s}, loopbackToo), "allowed");
    EXPECT_STREQ(classify({u"127.0.0.1"_s, u"192.168.0.2"_s}, loopbackToo), "privateNetwork");
}

TEST(CoverAddressPolicyTest, onlyACatalogueOnLoopbackAllowsLoopback)
{
    const std::pair<const char*, Allowance> cases[] = {
        {"http://127.0.0.1:41234", loopbackToo},
        {"http://127.0.0.1:9/", loopbackToo},
        {"http://[::1]:8080", loopbackToo},
        {"http://localhost:8000/", loopbackToo},
        {"http://2130706433/", loopbackToo},
        {"https://itunes.apple.com", publicOnly},
        {"http://192.168.1.5:8000", publicOnly},
        {"https://catalogue.invalid", publicOnly},
        {"", publicOnly},
    };
    for (const auto& [base, allowance] : cases)
        EXPECT_EQ(CoverAddressPolicy::allowanceFor(QString::fromUtf8(base)), allowance) << base;
}

}  // namespace
