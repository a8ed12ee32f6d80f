#include "platform/Environment.h"

#include <QByteArray>
#include <QtGlobal>
#include <cmath>
#include <cstdlib>

namespace platform {

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

void treatUnusableScaleAsOne() {
    constexpr char kScale[] = "QT_SCALE_FACTOR";
    if (!qEnvironmentVariableIsSet(kScale)) return;
    // Read as Qt reads it: a value that is no number, Qt ignores itself.
    bool isNumber = false;
    const double scale = qgetenv(kScale).toDouble(&isNumber);
    if (isNumber && !(std::isfinite(scale) && scale > 0)) qputenv(kScale, "1");
}

}  // namespace platform
