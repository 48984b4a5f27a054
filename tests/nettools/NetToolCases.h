// Command sequences of the head unit's network tools with the exit status of
// each command and the IPv4 routing table after them. One table serves the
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
        << QStringList{ip, gw, QStringLiteral("route add default gw 192.168.225.7"), del}
        << QList<int>{0, 0, 0, 0} << QStringList{viaTBox, usbNet};
    QTest::newRow("delete with trailing space, then nothing left to delete")
        << QStringList{ip, gw, QStringLiteral("route del default "), del}
        << QList<int>{0, 0, 0, 7} << QStringList{usbNet};
    QTest::newRow("gateway outside every subnet")
        << QStringList{ip, QStringLiteral("route add default gw 10.0.0.1")} << QList<int>{0, 7}
        << QStringList{usbNet};
    QTest::newRow("link down drops its routes")
        << QStringList{up, ip, gw, QStringLiteral("ifconfig usb0 down")} << QList<int>{0, 0, 0, 0}
        << QStringList{};
    QTest::newRow("link up again: subnet back, default route not")
        << QStringList{ip, gw, QStringLiteral("ifconfig usb0 down"), up} << QList<int>{0, 0, 0, 0}
        << QStringList{usbNet};
    QTest::newRow("unknown interface")
        << QStringList{QStringLiteral("ifconfig nosuch0 up"), QStringLiteral("ifconfig nosuch0 10.1.2.3")}
        << QList<int>{255, 255} << QStringList{};
    QTest::newRow("new address takes the classful mask")
        << QStringList{QStringLiteral("ifconfig usb0 10.1.2.3")} << QList<int>{0}
        << QStringList{QStringLiteral("10.0.0.0/8 dev usb0")};
}

} // namespace NetToolCases
