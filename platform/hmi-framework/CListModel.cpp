#include "CListModel.h"

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcHmiFramework)

void CListItem::pushData(DATA_TYPE type, const void* data, int length)
{
    switch (type) {
    case DATA_TYPE_STRING:
        if (!data) {
            m_fields.append(QString());
        } else {
            const auto* text = static_cast<const ushort*>(data);
            // QString::fromUtf16 reads up to the terminator for a negative
            // size and takes a leading byte-order mark as one; any other
            // text is copied as it stands, without the decoder.
            if (length > 0 && text[0] != 0xFEFF && text[0] != 0xFFFE)
                m_fields.append(QString(reinterpret_cast<const QChar*>(text), length));
            else
                m_fields.append(QString::fromUtf16(text, length < 0 ? -1 : length));
        }
        return;
    case DATA_TYPE_INT: m_fields.append(data ? *static_cast<const int*>(data) : 0); return;
    case DATA_TYPE_BOOL: m_fields.append(data ? *static_cast<const int*>(data) != 0 : false); return;
    }
    qCWarning(lcHmiFramework) << "CListItem::pushData-->> unknown data type" << int(type) << ", empty field kept";
    m_fields.append(QVariant());
}

CListModel::CListModel(int fieldCount, QObject* parent)
    : QAbstractListModel(parent)
    , m_fieldCount(fieldCount < 0 ? 0 : fieldCount)
{
}

CListModel::~CListModel()
{
    qDeleteAll(m_items);
}

void CListModel::setFieldNames(const QStringList& names)
{
    // The names change the set of roles, which row signals cannot announce, hence a full reset.
    beginResetModel();
    m_fieldNames = names;
    endResetModel();
}

// Takes ownership: the item must come from new, must not be deleted by the caller and must not be
// added twice, as removeAll and the destructor delete it.
void CListModel::addItem(CListItem* item)
{
    if (!item)
        return;
    const int row = m_items.size();
    beginInsertRows(QModelIndex(), row, row);
    m_items.append(item);
    endInsertRows();
    emit countChanged();
}

void CListModel::removeAll()
{
    if (m_items.isEmpty())
        return;
    beginResetModel();
    // The items are deleted after endResetModel, when attached views have been told that the old
    // rows are gone.
    const QList<CListItem*> items = m_items;
    m_items.clear();
    endResetModel();
    qDeleteAll(items);
    emit countChanged();
}

QVariant CListModel::get(int row, int field) const
{
    // value() gives null for a row out of range, so a bad row yields an invalid QVariant.
    const CListItem* it = m_items.value(row);
    if (!it || field < 0)
        return QVariant();
    return it->data(field);
}

QString CListModel::text(int row, int field) const
{
    return get(row, field).toString();
}

int CListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : m_items.size();
}

QVariant CListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.parent().isValid())
        return QVariant();
    const CListItem* it = m_items.value(index.row());
    if (!it)
        return QVariant();
    if (role == Qt::DisplayRole)
        return it->data(0);
    const int field = role - FieldRole;
    if (field >= 0 && field < m_fieldCount)
        return it->data(field);
    // Named roles follow the positional ones. With 3 fields and the names "title" and "id",
    // FieldRole + 4 gives named = 1, the same field as FieldRole + 1.
    const int named = field - m_fieldCount;
    if (named >= 0 && named < m_fieldNames.size())
        return it->data(named);
    return QVariant();
}

QHash<int, QByteArray> CListModel::roleNames() const
{
    QHash<int, QByteArray> roles;
    roles.insert(Qt::DisplayRole, QByteArrayLiteral("display"));
    for (int i = 0; i < m_fieldCount; ++i)
        roles.insert(FieldRole + i, QByteArray("field") + QByteArray::number(i));
    for (int i = 0; i < m_fieldNames.size(); ++i) {
        const QByteArray name = m_fieldNames.at(i).toUtf8();
        // A name that repeats a built-in role would hide it in QML.
        if (name.isEmpty() || roles.key(name, -1) != -1)
            continue;
        // Numbered by position in the list even when an earlier name was skipped, because data
        // derives the field from this offset.
        roles.insert(FieldRole + m_fieldCount + i, name);
    }
    return roles;
}
