#pragma once

#include "core/errors.h"

namespace tarvona {

// The printer could not take a receipt; the message is for the attendant.
class PrinterError : public Error {
public:
    using Error::Error;
};

} // namespace tarvona
