// Command sequences of the head unit's network tools with the exit status of
// each command and the IPv4 routing table (or the IPv6 default routes) after
// them. One table serves the
// stand-in tools (tst_nettools) and the real tools in a private network
// namespace (tst_netns), so the stand-ins are held to what net-tools does.
//
// Start of every row: loopback and a usb0 link that is down, without address.
#pragma once

#include <QList>
#include <QStringList>
#include <QtTest>

namespace NetToolCases {

inline void addColumns()
{
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QList<int>>("exitCodes");
    QTest::addColumn<QStringList>("routes");
}

inline void addRows()
{
    const QString up = QStringLiteral("ifconfig usb0 up");
    const QString ip = QStringLiteral("ifconfig usb0 192.168.225.3");
    const QString gw = QStringLiteral("route add default gw 192.168.225.1");
    const QString del = QStringLiteral("route del default");
    const QString usbNet = QStringLiteral("192.168.225.0/24 dev usb0");
    const QString viaTBox = QStringLiteral("default via 192.168.225.1 dev usb0");

    QTest::newRow("link up, address, TBox route")
        << QStringList{up, ip, gw} << QList<int>{0, 0, 0} << QStringList{viaTBox, usbNet};
    QTest::newRow("address alone brings the link up")
        << QStringList{ip, gw} << QList<int>{0, 0} << QStringList{viaTBox, usbNet};
    QTest::newRow("route before the address is unreachable")
        << QStringList{up, gw} << QList<int>{0, 7} << QStringList{};
    QTest::newRow("same default route twice is refused")
        << QStringList{up, ip, gw, gw} << QList<int>{0, 0, 0, 7} << QStringList{viaTBox, usbNet};
    QTest::newRow("newest default first, delete takes it")
        << QStringList{ip, gw, QStringLiteral("route add default gw 192.168.225.7"), del} << QList<int>{0, 0, 0, 0}
        << QStringList{viaTBox, usbNet};
    QTest::newRow("delete with trailing space, then nothing left to delete")
        << QStringList{ip, gw, QStringLiteral("route del default "), del} << QList<int>{0, 0, 0, 7}
        << QStringList{usbNet};
    QTest::newRow("gateway outside every subnet")
        << QStringList{ip, QStringLiteral("route add default gw 10.0.0.1")} << QList<int>{0, 7} << QStringList{usbNet};
    QTest::newRow("link down drops its routes")
        << QStringList{up, ip, gw, QStringLiteral("ifconfig usb0 down")} << QList<int>{0, 0, 0, 0} << QStringList{};
    QTest::newRow("link up again: subnet back, default route not")
        << QStringList{ip, gw, QStringLiteral("ifconfig usb0 down"), up} << QList<int>{0, 0, 0, 0}
        << QStringList{usbNet};
    QTest::newRow("unknown interface") << QStringList{QStringLiteral("ifconfig nosuch0 up"),
                                                      QStringLiteral("ifconfig nosuch0 10.1.2.3")}
                                       << QList<int>{255, 255} << QStringList{};
    QTest::newRow("new address takes the classful mask")
        << QStringList{QStringLiteral("ifconfig usb0 10.1.2.3")} << QList<int>{0}
        << QStringList{QStringLiteral("10.0.0.0/8 dev usb0")};
}

// IPv6 default routes: every row starts with a wlan0 link up in 2001:db8::/64
// (usb0 as above) and ends with the IPv6 default routes, "default via G dev
// IF" in the kernel's order, the gateway in its shortest form.
inline void addIpv6Columns()
{
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QList<int>>("exitCodes");
    QTest::addColumn<QStringList>("ipv6Defaults");
}

inline void addIpv6Rows()
{
    const QString add1 = QStringLiteral("route -A inet6 add default gw 2001:db8::1");
    const QString add2 = QStringLiteral("route -A inet6 add default gw 2001:db8::2");
    const QString del = QStringLiteral("route -A inet6 del default");
    const QString via1 = QStringLiteral("default via 2001:db8::1 dev wlan0");
    const QString via2 = QStringLiteral("default via 2001:db8::2 dev wlan0");

    QTest::newRow("same IPv6 default twice is refused")
        << QStringList{add1, add1} << QList<int>{0, 7} << QStringList{via1};
    QTest::newRow("IPv6 defaults in the order added, delete takes the oldest")
        << QStringList{add1, add2, del} << QList<int>{0, 0, 0} << QStringList{via2};
    QTest::newRow("IPv6 delete by gateway and link")
        << QStringList{add1, add2, QStringLiteral("route -A inet6 del default gw 2001:db8::2 dev usb0"),
                       QStringLiteral("route -A inet6 del default gw 2001:db8::2 dev wlan0")}
        << QList<int>{0, 0, 7, 0} << QStringList{via1};
    QTest::newRow("nothing IPv6 to delete") << QStringList{del} << QList<int>{7} << QStringList{};
    QTest::newRow("IPv6 gateway outside every subnet")
        << QStringList{QStringLiteral("route -A inet6 add default gw 2001:db8:5::1")} << QList<int>{7} << QStringList{};
    QTest::newRow("IPv4 address in the IPv6 family")
        << QStringList{QStringLiteral("route -A inet6 add default gw 192.168.225.1")} << QList<int>{6} << QStringList{};
    QTest::newRow("IPv4 delete leaves the IPv6 default")
        << QStringList{add1, QStringLiteral("ifconfig usb0 192.168.225.3"),
                       QStringLiteral("route add default gw 192.168.225.1"), QStringLiteral("route del default")}
        << QList<int>{0, 0, 0, 0} << QStringList{via1};
    QTest::newRow("IPv6 default through a downed link goes")
        << QStringList{add1, QStringLiteral("ifconfig wlan0 down")} << QList<int>{0, 0} << QStringList{};
}

} // namespace NetToolCases
