#pragma once

#include <string>

namespace platform {

// The value of an environment variable; empty when it is unset.
std::string environment(const char* name);

// Qt takes QT_SCALE_FACTOR=0, or a negative one, as given, and its screens then measure
// millions of pixels; such a value is made 1 before Qt reads it, for the programs started from
// here too.
void treatUnusableScaleAsOne();

}  // namespace platform
