// Controller side of the configuration files and the vehicle identity.
#include "CVoyantaCtrl.h"
#include "CVoyantaCtrlConfig_p.h"
#include "CVoyantaCtrlLogin_p.h"
#include "CVoyantaCtrl_p.h"

#include <QCryptographicHash>

#include "CVoyantaConf.h"
#include "VoyantaLog.h"
#include "app_common.h"
#include "app_diag.h"

namespace {

// Reads usage settings from the configuration file and handles the vehicle's VIN, which has three
// sources: the copy in m_login, the stored unique identifier and the diagnosis interface. The
// getters do not keep these in step with each other; LoginWithVin refreshes the copy from the
// stored identifier, and the login requests send that copy. A setting is found by using the
// selector as an index into a table of group and key pairs, of which this type is one row. The
// digest at the end turns a prefix and the VIN into the password of the car's account.
struct ConfKey {
    const char* group;
    const char* key;
};

// Indexed by GET_CONF_VALUES.
const ConfKey kConfValueKeys[] = {
    {"InternetUsage", "totalflow"},        {"InternetUsage", "currentflow"}, {"InternetWarning", "warningvalue"},
    {"AutoDisconnect", "disconnectvalue"}, {"AutoDisconnect", "status"},     {"MobileData", "mobileDatastatus"},
};
// Counted from the table, so a new row widens the accepted range by itself. With six rows,
// selectors 0 to 5 are valid: 5 reads "mobileDatastatus" and 6 counts as unknown. Rows must stay
// in the order of the enum.
constexpr int kConfValueKeyCount = sizeof(kConfValueKeys) / sizeof(kConfValueKeys[0]);

// Account names and usage values are read into 20-byte buffers.
constexpr size_t kValueBufferSize = 20;
// The stored unique identifier is read through a 20-byte buffer.
constexpr size_t kUniqueIdBufferSize = 20;
// A 17-character VIN and its terminator.
constexpr size_t kVinBufferSize = 18;

} // namespace

QString CVoyantaCtrl::getConfValue(GET_CONF_VALUES getconfvalus)
{
    // Zeroed so that an unknown selector, which reads nothing, still yields a terminated, empty
    // text.
    char value[kValueBufferSize] = {};
    const int selector = static_cast<int>(getconfvalus);
    {
        CVoyantaConf conf(CVoyantaConf::VoyantaCfg);
        if (selector >= 0 && selector < kConfValueKeyCount) {
            conf.readString(kConfValueKeys[selector].group, kConfValueKeys[selector].key, value, sizeof value);
        } else {
            qCDebug(lcConf).noquote() << "CVoyantaCtrl::getConfValue-->>unknown selector" << selector;
        }
    }
    const QString text = QString::fromLatin1(value);
    qCDebug(lcConf).noquote() << "CVoyantaCtrl::getConfValue-->>" << selector << text;
    return text;
}

// ---- vehicle identity ----------------------------------------------------------------

void CVoyantaCtrl::setVinOfCar(QString vinOfCar)
{
    qCDebug(lcConf).noquote() << "CVoyantaCtrl::setVinOfCar-->>" << vinOfCar;
    m_login->m_VinOfCar = vinOfCar;
}

QString CVoyantaCtrl::getVinOfMachine()
{
    qCDebug(lcConf).noquote() << "CVoyantaCtrl::getVinOfMachine-->>";
    return m_login->m_VinOfCar;
}

// Leaves m_VinOfCar as it is; only the identifier behind the diagnosis interface is set.
void CVoyantaCtrl::setVincodeToCfg(QString vin)
{
    qCDebug(lcConf).noquote() << "CVoyantaCtrl::setVincodeToCfg-->>" << vin;
    const QByteArray identifier = vin.toUtf8();
    app_diag_set_unique_identifier(identifier.constData());
}

QString CVoyantaCtrl::getVincodeFromCfg()
{
    char buffer[kUniqueIdBufferSize] = {};
    app_common_get_unique_identifier(m_shell->m_appCommon, buffer);
    // The call is given no buffer size, so the last byte is set here to end the text within the
    // array. A 17-character VIN is not cut, as 19 bytes remain for it.
    buffer[kUniqueIdBufferSize - 1] = '\0';
    const QString vin = QString::fromUtf8(buffer);
    qCDebug(lcConf).noquote() << "CVoyantaCtrl::getVincodeFromCfg-->>" << vin;
    return vin;
}

QString CVoyantaCtrl::getVinFromDiag()
{
    char buffer[kVinBufferSize] = {};
    app_diag_get_vin_identifier(buffer);
    // Index 17 lies just behind a full VIN, so all 17 characters survive.
    buffer[kVinBufferSize - 1] = '\0';
    const QString vin = QString::fromUtf8(buffer);
    qCDebug(lcConf).noquote() << "CVoyantaCtrl::getVinFromDiag-->>" << vin;
    return vin;
}

QString createMd5Code(QString text)
{
    const QByteArray hex = QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex();
    // The digest has 32 hex digits and the middle 16 are kept: "abc" gives "3cd24fb0d6963f7d". The
    // car's account is created and logged in to with this value, so another cut would no longer
    // match existing accounts.
    return QString::fromLatin1(hex.mid(8, 16));
}
