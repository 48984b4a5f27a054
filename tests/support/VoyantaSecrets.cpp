/*
 * Searches captured log lines for secrets and returns the offending lines with those secrets
 * masked. leaks() takes the current secrets from known(), adds the caller's own and passes them
 * with the captured messages to linesWithSecrets(); describe() turns the result into a failure
 * text. The secrets are gathered anew on each call, so tokens issued since the last check are
 * covered too.
 */
#include "VoyantaSecrets.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonObject>

#include "VoyantaLogCapture.h"

#include "sim/app_common_sim.h"
#include "sim/app_net_sim.h"

namespace VoyantaSecrets {

namespace {

void addSecret(QStringList* out, const QString& secret)
{
    if (secret.size() >= kMinimumLength && !out->contains(secret))
        out->append(secret);
}

} // namespace

QString derivedCarPassword(const QString& prefix, const QString& vin)
{
    // An MD5 hash has 32 hex digits; the middle 16 are kept, dropping eight at either end.
    const QByteArray hex = QCryptographicHash::hash((prefix + vin).toUtf8(), QCryptographicHash::Md5).toHex();
    return QString::fromLatin1(hex.mid(8, 16));
}

QStringList known()
{
    QStringList secrets;
    QStringList prefixes;
    QStringList vins;
    if (qEnvironmentVariableIsSet("VOYANTA_CAR_PASSWORD_PREFIX"))
        prefixes.append(qEnvironmentVariable("VOYANTA_CAR_PASSWORD_PREFIX"));
    const QJsonObject world = VoyantaSim::Net::world();
    for (const QJsonValue& account : world.value(QStringLiteral("accounts")).toArray())
        addSecret(&secrets, account.toObject().value(QStringLiteral("password")).toString());
    for (const QJsonValue& car : world.value(QStringLiteral("carAccounts")).toArray()) {
        addSecret(&secrets, car.toObject().value(QStringLiteral("password")).toString());
        // The car account's name serves as a VIN when passwords are derived below.
        vins.append(car.toObject().value(QStringLiteral("name")).toString());
    }
    prefixes.append(world.value(QStringLiteral("vinPasswordPrefix")).toString());
    vins.append(world.value(QStringLiteral("storedVin")).toString());
    for (const QString& token : VoyantaSim::Net::issuedTokens())
        addSecret(&secrets, token);
    vins.append(QString::fromLatin1(VoyantaSim::Common::testVin()));
    vins.append(QString::fromLatin1(VoyantaSim::Common::storedIdentifier()));
    // Every prefix is paired with every VIN, since either source may have supplied the one in use:
    // two prefixes and three VINs give up to six passwords.
    for (const QString& prefix : qAsConst(prefixes)) {
        if (prefix.isEmpty())
            continue; // without a prefix the car login never starts
        for (const QString& vin : qAsConst(vins)) {
            if (!vin.isEmpty())
                addSecret(&secrets, derivedCarPassword(prefix, vin));
        }
    }
    return secrets;
}

QStringList linesWithSecrets(const QStringList& lines, const QStringList& secrets)
{
    QStringList found;
    for (const QString& line : lines) {
        QString masked = line;
        bool hit = false;
        for (const QString& secret : secrets) {
            // The length is tested again because callers can pass a list that did not go through
            // addSecret().
            if (secret.size() >= kMinimumLength && masked.contains(secret)) {
                masked.replace(secret, QStringLiteral("<secret>"));
                hit = true;
            }
        }
        // A line is added once, however many secrets it held.
        if (hit)
            found.append(masked);
    }
    return found;
}

QStringList leaks(const VoyantaLogCapture& capture, const QStringList& extra)
{
    QStringList secrets = known();
    for (const QString& secret : extra)
        addSecret(&secrets, secret);
    return linesWithSecrets(capture.logs(), secrets);
}

QString describe(const QStringList& leaked)
{
    if (leaked.isEmpty())
        return QString();
    QString text = QStringLiteral("%1 log line(s) hold a secret, e.g.:").arg(leaked.size());
    // At most five lines of 300 characters are quoted; with seven leaked lines the count still
    // says 7.
    for (int i = 0; i < leaked.size() && i < 5; ++i)
        text += QStringLiteral("\n    ") + leaked.at(i).left(300);
    return text;
}

} // namespace VoyantaSecrets
