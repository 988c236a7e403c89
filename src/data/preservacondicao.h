#pragma once

#include "data/table.h"

#include <functional>

namespace tarvona::data {

// Runs `body`, which may change the dataset's condition freely (a report window over the shared
// ticket dataset), then puts back the condition, the filtered flag, the open state and the current
// row it had, also when body fails. A pending row left by body is cancelled. Restoring runs here and
// not in a destructor, so its own failure can be reported.
void preservaCondicao(Table& table, const std::function<void()>& body);

} // namespace tarvona::data
