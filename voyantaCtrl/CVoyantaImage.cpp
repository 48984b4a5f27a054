#include "CVoyantaImage.h"

CVoyantaImage::CVoyantaImage() : QObject(nullptr) {}

CVoyantaImage::~CVoyantaImage() = default;

void CVoyantaImage::setImgName(const QString& value)
{
    m_imgName = value;
    emit isImgNameChanged();
}

void CVoyantaImage::setImgUri(const QString& value)
{
    m_imgUri = value;
    emit isImgUriChanged();
}

void CVoyantaImage::setType(const QString& value)
{
    m_type = value;
    emit isTypeChanged();
}

void CVoyantaImage::setItem_ID(const QString& value)
{
    m_itemId = value;
    emit isItemIDChanged();
}
