// Host framework: base class of every app controller the HMI host loads.
#pragma once

#include <QObject>
#include <QQmlContext>
#include <QString>

typedef void (*CALLBACK_APP_STATUS)(void* userData, int status);

class CAppControl : public QObject
{
    Q_OBJECT
public:
    CAppControl() : QObject(nullptr), m_reserved(nullptr) {}
    ~CAppControl() override = default;

    virtual void doAction(int action) = 0;
    virtual void startApp(CALLBACK_APP_STATUS callback) = 0;

    // Starts the controller, then publishes it to QML under `name`.
    void createAppControl(void* context, QString name, CALLBACK_APP_STATUS callback)
    {
        startApp(callback);
        registerAppControl(context, name);
    }

    void registerAppControl(void* context, QString name)
    {
        if (context)
            static_cast<QQmlContext*>(context)->setContextProperty(name, this);
    }

private:
    void* m_reserved;
};

// Entry points every plug-in exports under plain names.
extern "C" {
typedef void (*CreateAppControlFn)(void* context, QString objName, CALLBACK_APP_STATUS callback, void* userData);
typedef void (*DestroyAppControlFn)();
}
