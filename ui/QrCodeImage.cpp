#include "ui/QrCodeImage.h"

#include <qrencode.h>

#include <algorithm>
#include <memory>

namespace ui {

namespace {

constexpr int kQuietModules = 4;

struct TQrFree {
    void operator()(QRcode* code) const { QRcode_free(code); }
};
using TQrCode = std::unique_ptr<QRcode, TQrFree>;

TQrCode encode(const QByteArray& text) {
    // Medium correction survives a glare or a smudge on the screen and keeps the modules large.
    return TQrCode(QRcode_encodeData(int(text.size()),
                                     reinterpret_cast<const unsigned char*>(text.constData()), 0,
                                     QR_ECLEVEL_M));
}

}  // namespace

int qrCodeModules(const QByteArray& text) {
    const TQrCode code = encode(text);
    return code ? code->width : 0;
}

QImage qrCodeImage(const QByteArray& text, int moduleSize) {
    const TQrCode code = encode(text);
    if (!code || moduleSize < 1) return {};
    const int modules = code->width + 2 * kQuietModules;
    QImage image(modules * moduleSize, modules * moduleSize, QImage::Format_Grayscale8);
    image.fill(255);
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // The lowest bit of each byte says whether the module is dark.
            if (!(code->data[y * code->width + x] & 1)) continue;
            const int left = (x + kQuietModules) * moduleSize;
            const int top = (y + kQuietModules) * moduleSize;
            for (int row = top; row < top + moduleSize; ++row)
                std::fill_n(image.scanLine(row) + left, moduleSize, uchar(0));
        }
    }
    return image;
}

}  // namespace ui
