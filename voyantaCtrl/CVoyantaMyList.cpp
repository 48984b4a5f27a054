#include "CVoyantaMyList.h"

CVoyantaMyList::CVoyantaMyList(QObject* parent) : QObject(parent) {}

CVoyantaMyList::~CVoyantaMyList() = default;

void CVoyantaMyList::setUser_id(const QString& value)
{
    m_userId = value;
    emit isUser_IdChanged();
}
void CVoyantaMyList::setUser_name(const QString& value)
{
    m_userName = value;
    emit isUser_NameChanged();
}
void CVoyantaMyList::setUser_type(const QString& value)
{
    m_userType = value;
    emit isUser_TypeChanged();
}
void CVoyantaMyList::setIcon_path(const QString& value)
{
    m_iconPath = value;
    emit isIcon_PathChanged();
}
void CVoyantaMyList::setNicksx(const QString& value)
{
    m_nicksx = value;
    emit isNicksxChanged();
}
