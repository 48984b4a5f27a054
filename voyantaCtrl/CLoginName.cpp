#include "CLoginName.h"

#include <utility>

CLoginName::CLoginName(QString name) : QObject(nullptr), m_name(std::move(name)) {}
