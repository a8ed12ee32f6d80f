#pragma once

#include <QByteArray>
#include <QImage>

namespace ui {

// Text as a QR code picture: black modules on white, each module moduleSize pixels square, with
// the four-module quiet zone readers need around it. A null image when the text is too long for
// any QR code. Drawn module by module, never scaled, so that every edge stays sharp.
QImage qrCodeImage(const QByteArray& text, int moduleSize);

// The modules across the code itself, without the quiet zone; 0 when it cannot be made.
int qrCodeModules(const QByteArray& text);

}  // namespace ui
