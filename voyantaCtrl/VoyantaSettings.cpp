#include "VoyantaSettings.h"

#include <QtGlobal>

namespace VoyantaSettings {

QString carPasswordPrefix()
{
    return qEnvironmentVariable("VOYANTA_CAR_PASSWORD_PREFIX");
}

QString netToolsDir()
{
    return qEnvironmentVariable("VOYANTA_NET_TOOLS");
}

} // namespace VoyantaSettings
