// One entry of a USB folder as the picture browser shows it: a picture of the
// image view or any entry of the folder view. Every setter emits its notify
// signal, also when the value is unchanged.
#pragma once

#include <QObject>
#include <QString>

class CVoyantaImage : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString ImgName READ getImgName WRITE setImgName NOTIFY isImgNameChanged)
    Q_PROPERTY(QString ImgUri READ getImgUri WRITE setImgUri NOTIFY isImgUriChanged)
    Q_PROPERTY(QString Type READ getType WRITE setType NOTIFY isTypeChanged)
    Q_PROPERTY(QString Item_ID READ getItem_ID WRITE setItem_ID NOTIFY isItemIDChanged)

public:
    CVoyantaImage();
    ~CVoyantaImage() override;

    QString getImgName() const { return m_imgName; }
    QString getImgUri() const { return m_imgUri; }
    QString getType() const { return m_type; }
    QString getItem_ID() const { return m_itemId; }

public slots:
    void setImgName(const QString& value);
    void setImgUri(const QString& value);
    void setType(const QString& value);
    void setItem_ID(const QString& value);

signals:
    void isImgNameChanged();
    void isImgUriChanged();
    void isTypeChanged();
    void isItemIDChanged();

private:
    QString m_imgName;
    QString m_imgUri;
    QString m_type;
    QString m_itemId;
};
