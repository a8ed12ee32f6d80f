#pragma once

#include "ui/StripWatcher.h"

namespace ui {

class TForm1;

// A desktop notification with the mark's text at each firing, when the user has asked for them
// (拡張 > 通知を表示), for a strip that is hidden behind other windows.
class TNotifier : public IStripWatcher {
public:
    explicit TNotifier(TForm1& form);
    ~TNotifier() override;
    TNotifier(const TNotifier&) = delete;
    TNotifier& operator=(const TNotifier&) = delete;

    void alarmFired(int slot, bool rings) override;

private:
    TForm1& form_;
};

}  // namespace ui
