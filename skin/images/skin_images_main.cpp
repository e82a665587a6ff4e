// Draws the skin's images into the skin's "decl/" folder given as the one
// argument. The
// images are shapes only: raster painting needs no application object.
#include "skin_images.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: skin_images_tool DECL_FOLDER\n");
        return 2;
    }
    QString error;
    if (!vzm::skin::WriteSkinImages(QString::fromLocal8Bit(argv[1]), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
