// What the conversion results need of the dialog that owns the conversion:
// the conversion itself, and a way to end it. The main dialog is that owner;
// the results dialog knows it only by this, so that it does not depend on
// the main dialog.
#pragma once

#include "engine/driver/ConversionDriver.h"

#include <string>

namespace korven::ui {

class ConversionOwner {
public:
    // The conversion from a successful CONVERT until its results end.
    virtual Conversion* conversion() const = 0;
    // Destroys the conversion and gives the owner its place back.
    virtual void endConversion() = 0;
    // The module was written to `path` (the owner tells the user where).
    virtual void moduleSaved(const std::string& path) = 0;

protected:
    ~ConversionOwner() = default;
};

} // namespace korven::ui
