// The simulated connected-car service's data: accounts, their directory,
// contacts and bound phones, the car accounts, data usage and latency.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

namespace AppNet {

struct Friend {
    qint32 id = 0;
    QString name;
    QString nick;
    QString icon;
};

struct Group {
    qint32 id = 0;
    QString name;
};

struct Contact {
    qint32 id = 0;
    qint32 uid = 0;
    QString name;
    QString phone;
    qint32 userid = 0;
    qint32 isuser = 0;
};

struct Account {
    QString name;
    QString password;
    QVector<Friend> friends;
    QVector<Group> groups;
    QVector<Contact> contacts;
    QStringList boundPhones;
};

struct CarAccount {
    QString name; // the VIN
    QString password;
};

struct World {
    QVector<Account> accounts;
    QVector<CarAccount> carAccounts;
    QString vinPasswordPrefix;
    QString storedVin;
    double usedMB = 0;
    double totalMB = 0;
    int latencyMs = 3;
    QJsonObject extra; // keys of the document this service does not use

    static bool fromJson(const QByteArray& json, World* out, QString* error);
    // A contacts list (a JSON array) as an account of the world holds it.
    static bool contactsFromJson(const QByteArray& json, QVector<Contact>* out, QString* error);
    QJsonObject toJson() const;

    Account* account(const QString& name);
    CarAccount* carAccount(const QString& vin);
};

// The embedded default world (a Qt resource of this library).
QByteArray defaultWorldJson();

// Phones are compared without separators and letter case:
// "a4-c3-f0-85-1e-27" and "A4C3F0851E27" are the same phone.
QString normalizedMac(const QString& mac);

} // namespace AppNet
