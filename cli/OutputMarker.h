#pragma once

// The marker moved to the conversion layer, which the window shares; the command line
// keeps its old name for it.
#include "conversion/OutputMarker.h"

namespace cli {
using ::OutputMarker;
}
