// One row of the settings page's phone list: a phone's MAC address and
// whether it is bound to the logged-in account.
#pragma once

#include <QObject>
#include <QString>

class CSettingMac : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString macName READ getMacName WRITE setMacName NOTIFY isMacChanged)
    Q_PROPERTY(bool isBind READ getisBind WRITE setisBind NOTIFY isBindChanged)
public:
    CSettingMac();
    CSettingMac(QString macName, bool isBind);
    // QObject itself cannot be copied; this copies the row's two values.
    CSettingMac(const CSettingMac& other);

    QString getMacName() const { return m_macName; }
    void setMacName(const QString& macName);
    bool getisBind() const { return m_isBind; }
    void setisBind(bool isBind);

signals:
    void isMacChanged();
    void isBindChanged();

private:
    QString m_macName;
    bool m_isBind = true;
};
