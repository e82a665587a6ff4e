// Draws the skin's images into the folder given as the one argument.
#include "skin_images.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: skin_images_tool FOLDER\n");
        return 2;
    }
    QGuiApplication application(argc, argv);
    QString error;
    if (!vzm::skin::WriteSkinImages(QString::fromLocal8Bit(argv[1]), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    return 0;
}
