#include "CVoyantaNewMsgItem.h"

CVoyantaNewMsgItem::CVoyantaNewMsgItem(QObject* parent) : QObject(parent) {}

CVoyantaNewMsgItem::~CVoyantaNewMsgItem() = default;

void CVoyantaNewMsgItem::setItemtext(const QString& text)
{
    m_itemtext = text;
    emit ItemtextChanged();
}
void CVoyantaNewMsgItem::setType(int type)
{
    m_itemtype = type;
    emit ItemtypeChanged();
}
