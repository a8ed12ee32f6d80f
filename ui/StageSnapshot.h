#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace ui {

class StripModel;

// What the strip shows now as the network view's JSON state, made once per change for every
// viewer; sentAtMs is the time it is made, in milliseconds since the epoch.
QByteArray stageSnapshot(const StripModel& model, qint64 sentAtMs);

}  // namespace ui
