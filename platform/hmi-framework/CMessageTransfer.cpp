#include "CMessageTransfer.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcHmiFramework, "voyanta.platform.hmi", QtWarningMsg)

CMessageTransfer::CMessageTransfer() : QObject(nullptr) {}

CMessageTransfer* CMessageTransfer::instance()
{
    // Created on first use and kept for the life of the process, like the
    // host's own singleton; the C++11 static makes the first use thread-safe.
    static CMessageTransfer* transfer = new CMessageTransfer();
    return transfer;
}

int CMessageTransfer::connectionVoyantaCtrl()
{
    const int count = ++m_connections;
    qCDebug(lcHmiFramework) << "CMessageTransfer::connectionVoyantaCtrl-->> connection" << count;
    return 0;
}

int CMessageTransfer::connectionCount() const
{
    return m_connections.load();
}
