#pragma once

#include <QString>
#include <QVariant>

#include <functional>

namespace tarvona::desk {

// A row read by field name: the current ticket, or the settings row.
using Campos = std::function<QVariant(const QString&)>;

} // namespace tarvona::desk
