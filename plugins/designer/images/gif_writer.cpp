/*
 * Turns a list of equally sized images into the bytes of one looping animation. EncodeAnimatedGif
 * writes the screen size and the palette once, then for each frame maps the pixels to palette
 * indices and packs them as codes. PaletteColour defines what an index means and PaletteIndex
 * searches the same layout in reverse, so the two must change together. Each frame gets a
 * CodeStream of its own, which collects the codes and appends them to the output when finished.
 */
#include "gif_writer.h"

#include <QColor>

namespace vzm::designer {
namespace {

// The ranges fill the table without a gap: 1 + 216 + 39 = 256. A change to one size moves the
// bases behind it.
const int kTransparent = 0;
const int kCubeBase = 1;   // 216 entries
const int kGreyBase = 217; // 39 entries
const int kGreys = 39;
const int kMinCodeSize = 8;
// Codes 0 to 255 are palette indices, so a decoder adds its own entries from 258 on.
const int kClear = 1 << kMinCodeSize;
const int kEnd = kClear + 1;
// Literals between two clear codes; the decoder's table then never reaches
// 512 entries, so every code stays 9 bits wide.
const int kLiteralsPerClear = 200;

// Low byte first, as GIF stores its words: 300 becomes 0x2c, 0x01. Only 0 to 65535 fits.
void PutWord(QByteArray& out, int value)
{
    out.append(char(value & 0xff));
    out.append(char((value >> 8) & 0xff));
}

// Red changes slowest in the cube and blue fastest: index 181 is cube 180, which gives 5, 0, 0 and
// so pure red.
QRgb PaletteColour(int index)
{
    if (index >= kCubeBase && index < kGreyBase) {
        const int cube = index - kCubeBase;
        return qRgb((cube / 36) * 51, ((cube / 6) % 6) * 51, (cube % 6) * 51);
    }
    if (index >= kGreyBase) {
        const int level = (index - kGreyBase) * 255 / (kGreys - 1);
        return qRgb(level, level, level);
    }
    return qRgb(0, 0, 0);
}

int Distance(QRgb a, QRgb b)
{
    const int r = qRed(a) - qRed(b), g = qGreen(a) - qGreen(b), bl = qBlue(a) - qBlue(b);
    return r * r + g * g + bl * bl;
}

int PaletteIndex(QRgb pixel)
{
    if (qAlpha(pixel) < 128)
        return kTransparent;
    // Rounds to the nearest multiple of 51: 76 gives 1, 77 gives 2, and 255 gives 5, the last
    // step.
    const auto level = [](int channel) { return (channel + 25) / 51; };
    const int cube =
        kCubeBase + level(qRed(pixel)) * 36 + level(qGreen(pixel)) * 6 + level(qBlue(pixel));
    const int luma = (qRed(pixel) * 299 + qGreen(pixel) * 587 + qBlue(pixel) * 114) / 1000;
    const int grey = kGreyBase + (luma * (kGreys - 1) + 127) / 255;
    // On a tie the cube wins, so white becomes 216 and not 255, the grey entry of the same colour.
    return Distance(pixel, PaletteColour(grey)) < Distance(pixel, PaletteColour(cube)) ? grey
                                                                                       : cube;
}

// LSB-first bit packing into data sub-blocks of at most 255 bytes.
class CodeStream
{
public:
    // Fewer than 8 bits remain between calls, so a new 9-bit code brings the total to 16 at most,
    // well within m_bits.
    void Put(int code)
    {
        m_bits |= quint32(code) << m_count;
        m_count += kMinCodeSize + 1;
        while (m_count >= 8) {
            m_bytes.append(char(m_bits & 0xff));
            m_bits >>= 8;
            m_count -= 8;
        }
    }
    // Pads the last byte with zero bits, and the empty block ends the data. The members are not
    // reset, so call it once per object.
    void Finish(QByteArray& out)
    {
        if (m_count > 0)
            m_bytes.append(char(m_bits & 0xff));
        for (int at = 0; at < m_bytes.size(); at += 255) {
            const QByteArray block = m_bytes.mid(at, 255);
            out.append(char(block.size()));
            out.append(block);
        }
        out.append('\0');
    }

private:
    QByteArray m_bytes;
    quint32 m_bits = 0;
    int m_count = 0;
};

} // namespace

QByteArray EncodeAnimatedGif(const QVector<QImage>& frames, int delayCentiseconds)
{
    if (frames.isEmpty() || frames.front().isNull())
        return QByteArray();
    const QSize size = frames.front().size();
    for (const QImage& frame : frames) {
        if (frame.size() != size)
            return QByteArray();
    }

    QByteArray out("GIF89a");
    PutWord(out, size.width());
    PutWord(out, size.height());
    out.append(char(0xf7)); // global colour table of 256 entries, 8 bits per channel
    out.append('\0');       // background colour index
    out.append('\0');       // no aspect ratio
    for (int index = 0; index < 256; ++index) {
        const QRgb colour = PaletteColour(index);
        out.append(char(qRed(colour)));
        out.append(char(qGreen(colour)));
        out.append(char(qBlue(colour)));
    }
    // Loop for ever.
    out.append("\x21\xff\x0bNETSCAPE2.0\x03\x01", 16);
    PutWord(out, 0);
    out.append('\0');

    for (const QImage& source : frames) {
        // Gives plain, not premultiplied, QRgb pixels, which the scan line cast and the alpha test
        // below rely on.
        const QImage frame = source.convertToFormat(QImage::Format_ARGB32);
        // Graphic control: restore to background, transparent index 0.
        out.append("\x21\xf9\x04\x09", 4);
        PutWord(out, delayCentiseconds);
        out.append(char(kTransparent));
        out.append('\0');
        // Image descriptor: the whole screen, no local table, not interlaced.
        out.append('\x2c');
        PutWord(out, 0);
        PutWord(out, 0);
        PutWord(out, size.width());
        PutWord(out, size.height());
        out.append('\0');

        out.append(char(kMinCodeSize));
        CodeStream codes;
        // Starting at the limit puts a clear code before the first pixel without a special case; a
        // 16 x 16 frame gets a second one before pixel 200.
        int sinceClear = kLiteralsPerClear;
        for (int y = 0; y < size.height(); ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
            for (int x = 0; x < size.width(); ++x) {
                if (sinceClear == kLiteralsPerClear) {
                    codes.Put(kClear);
                    sinceClear = 0;
                }
                codes.Put(PaletteIndex(line[x]));
                ++sinceClear;
            }
        }
        codes.Put(kEnd);
        codes.Finish(out);
    }
    out.append('\x3b');
    return out;
}

} // namespace vzm::designer
