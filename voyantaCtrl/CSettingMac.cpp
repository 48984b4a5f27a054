#include "CSettingMac.h"

#include <utility>

CSettingMac::CSettingMac() : QObject(nullptr) {}

CSettingMac::CSettingMac(QString macName, bool isBind)
    : QObject(nullptr)
    , m_macName(std::move(macName))
    , m_isBind(isBind)
{
}

CSettingMac::CSettingMac(const CSettingMac& other)
    : QObject(nullptr)
    , m_macName(other.m_macName)
    , m_isBind(other.m_isBind)
{
}

void CSettingMac::setMacName(const QString& macName)
{
    m_macName = macName;
    emit isMacChanged();
}

void CSettingMac::setisBind(bool isBind)
{
    m_isBind = isBind;
    emit isBindChanged();
}
