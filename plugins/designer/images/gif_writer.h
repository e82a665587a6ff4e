// A minimal writer of animated GIF files (GIF89a), for the skin images the
// build draws: Qt reads GIF but cannot write it.
//
// Every frame is mapped onto one fixed 256-colour palette (index 0
// transparent for pixels with alpha below 128, a 6 x 6 x 6 colour cube and a
// grey ramp) and stored with uncompressed LZW codes: a clear code every few
// hundred pixels keeps the code width at 9 bits, which every decoder reads.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QVector>

namespace vzm::designer {

// The GIF of `frames`, all of the size of the first, shown one after the
// other with `delayCentiseconds` between them and looping for ever. Empty when
// there is no frame or the frames differ in size.
QByteArray EncodeAnimatedGif(const QVector<QImage>& frames, int delayCentiseconds);

} // namespace vzm::designer
