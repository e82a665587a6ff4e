// Draws the notice icon into the folder named by the only argument.
#include "notice_icon.h"

#include <QGuiApplication>

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <images folder>\n", argv[0]);
        return 2;
    }
    QGuiApplication application(argc, argv);
    QString error;
    if (!vzm::skin::WriteNoticeIcon(QString::fromLocal8Bit(argv[1]), &error)) {
        std::fprintf(stderr, "%s\n", error.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
