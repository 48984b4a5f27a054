// The check that no secret reaches a log line: account passwords, the car
// account's password (served by the world or derived from the prefix setting
// and the VIN), and the tokens the account client handed out.
//
// Every VoyantaLogCapture runs it over its lines when it goes away, so each
// suite that captures the log is checked without asking; a suite can also
// check at any point:
//
//     VOYANTA_VERIFY_NO_SECRETS(*m_log);
//     VOYANTA_VERIFY_NO_SECRETS_EXTRA(*m_log, {wrongPasswordTried});
#pragma once

#include <QString>
#include <QStringList>

class VoyantaLogCapture;

namespace VoyantaSecrets {

// Texts shorter than this are not looked for: a two-letter password would
// match ordinary words of the log.
constexpr int kMinimumLength = 4;

// The secrets of the simulated world as it stands now: every account's and
// car account's password, the car password derived from the prefix (setting
// and world) for every VIN the world and the diagnostics service know, and
// every token handed out so far in this process.
QStringList known();

// Derived car password: MD5 of the UTF-8 of prefix + VIN, hex digits 8..23.
QString derivedCarPassword(const QString& prefix, const QString& vin);

// The lines of `lines` that contain one of `secrets`, each with the secret
// replaced by "<secret>" so that the report itself leaks nothing.
QStringList linesWithSecrets(const QStringList& lines, const QStringList& secrets);

// The captured lines that hold a known secret or one of `extra`.
QStringList leaks(const VoyantaLogCapture& capture, const QStringList& extra = QStringList());

// A failure message for QVERIFY2: the first lines found and their count.
QString describe(const QStringList& leaked);

} // namespace VoyantaSecrets

#define VOYANTA_VERIFY_NO_SECRETS_EXTRA(capture, extra) \
    do { \
        const QStringList voyantaLeaked_ = VoyantaSecrets::leaks((capture), (extra)); \
        QVERIFY2(voyantaLeaked_.isEmpty(), qPrintable(VoyantaSecrets::describe(voyantaLeaked_))); \
    } while (false)

#define VOYANTA_VERIFY_NO_SECRETS(capture) VOYANTA_VERIFY_NO_SECRETS_EXTRA(capture, QStringList())
