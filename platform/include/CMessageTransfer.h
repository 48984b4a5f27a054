// Host framework: the host's message-transfer singleton.
#pragma once

#include <QObject>

#include <atomic>

class CMessageTransfer : public QObject
{
    Q_OBJECT
public:
    static CMessageTransfer* instance();

    // Connects the host's message routes to the controller; returns 0.
    int connectionVoyantaCtrl();

    // How many times a controller connected (the host's own bookkeeping).
    int connectionCount() const;

private:
    CMessageTransfer();
    std::atomic<int> m_connections{0};
};
